#include "dbaccess/Statement.h"

#include "dbaccess/Error.h"
#include "dbaccess/NamedParameters.h"

#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <optional>

namespace tesvira {
namespace {

constexpr unsigned short kDialect = 1;
// Days from 17 November 1858 (Firebird's day zero) to 30 December 1899.
constexpr long kOleDayZero = 15018;
// 864,000,000 units of a ten-thousandth of a second; a double, so that dividing by it keeps the
// fraction of a day.
constexpr double kTimeUnitsPerDay = 86400.0 * ISC_TIME_SECONDS_PRECISION;
// Character set id of WIN1254 (RDB$CHARACTER_SETS; 53 is WIN1252).
constexpr short kWin1254 = 55;

char asciiUpper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

std::string asciiUpper(std::string_view text) {
    std::string result(text);
    for (char& c : result) c = asciiUpper(c);
    return result;
}

double powerOfTen(int exponent) {
    double result = 1;
    for (int i = 0; i < exponent; ++i) result *= 10;
    return result;
}

// Rounds halves away from zero and checks the range after rounding: 2147483647.4 becomes
// 2147483647, while 2147483647.5 becomes 2147483648 and raises. The check also stops NaN and
// infinity, for which the cast has no defined result.
std::int32_t toInt32(double value) {
    const double rounded = std::round(value);
    if (!std::isfinite(rounded) || rounded < -2147483648.0 || rounded > 2147483647.0) {
        throw DbError(
            "Integer overflow. The result of an integer operation caused the most significant bit "
            "of the result to carry");
    }
    return static_cast<std::int32_t>(rounded);
}

std::int32_t toInt32(long long value) {
    if (value < INT32_MIN || value > INT32_MAX) return toInt32(static_cast<double>(value));
    return static_cast<std::int32_t>(value);
}

// Reads a plain decimal number without following the process locale.
double parseDecimal(std::string_view text) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    double value = 0;
    // from_chars stops at the first character it cannot use, so the end is compared too: "12,5"
    // stops at the comma and raises instead of giving 12.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || text.empty()) {
        throw DbError("Conversion error from string \"" + std::string(text) + "\"");
    }
    return value;
}

// The integer a SMALLINT, INTEGER or BIGINT column (or a NUMERIC stored as
// one) holds, before its scale; nothing for a column of another type.
std::optional<long long> storedInteger(const XSQLVAR& var) {
    switch (var.sqltype & ~1) {
    case SQL_SHORT: {
        ISC_SHORT v;
        std::memcpy(&v, var.sqldata, sizeof v);
        return v;
    }
    case SQL_LONG: {
        ISC_LONG v;
        std::memcpy(&v, var.sqldata, sizeof v);
        return v;
    }
    case SQL_INT64: {
        ISC_INT64 v;
        std::memcpy(&v, var.sqldata, sizeof v);
        return v;
    }
    default:
        return std::nullopt;
    }
}

std::string formatNumber(double value) {
    // Without a precision to_chars writes the shortest text that reads back as the same double,
    // such as 12.5 for a NUMERIC 12.50, and 64 characters are enough for that.
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

} // namespace

// An XSQLDA with room for n variables, each with its own data and indicator.
struct Statement::Sqlda {
    // Elements of max_align_t keep the XSQLDA laid over them aligned. The division rounds down, so
    // one more element covers the remainder. The area has room for at least one variable even when
    // count is 0.
    explicit Sqlda(short count) : memory(XSQLDA_LENGTH(count < 1 ? 1 : count) / sizeof(std::max_align_t) + 1) {
        std::memset(memory.data(), 0, memory.size() * sizeof(std::max_align_t));
        da()->version = SQLDA_VERSION1;
        da()->sqln = count < 1 ? 1 : count;
    }
    XSQLDA* da() { return reinterpret_cast<XSQLDA*>(memory.data()); }
    const XSQLDA* da() const { return reinterpret_cast<const XSQLDA*>(memory.data()); }

    // Gives every variable a buffer for its described type.
    void allocateBuffers() {
        const short count = da()->sqld;
        buffers.assign(static_cast<std::size_t>(count), {});
        indicators.assign(static_cast<std::size_t>(count), 0);
        for (short i = 0; i < count; ++i) {
            XSQLVAR& var = da()->sqlvar[i];
            std::size_t size = static_cast<std::size_t>(var.sqllen);
            // A VARCHAR's data starts with a two-byte length that sqllen leaves out: 20 bytes of
            // text need 22.
            if ((var.sqltype & ~1) == SQL_VARYING) size += 2;
            buffers[i].assign(size / sizeof(std::max_align_t) + 1, std::max_align_t{});
            var.sqldata = reinterpret_cast<ISC_SCHAR*>(buffers[i].data());
            var.sqlind = &indicators[i];
            var.sqltype |= 1; // every column may be null
        }
    }

    std::vector<std::max_align_t> memory;
    std::vector<std::vector<std::max_align_t>> buffers;
    std::vector<short> indicators;
};

Statement::Statement(Transaction& transaction) : transaction_(transaction), database_(transaction.database()) {}

Statement::~Statement() { release(); }

// Drops the prepared form but keeps the text, names and values, so prepare() can build it again on
// a new attachment. A failing free is passed over, and handle_ is zeroed all the same.
void Statement::release() noexcept {
    if (handle_ != 0) {
        // A handle of an attachment that no longer exists died with it; the
        // client frees that of a lost one at the detach.
        if (generation_ == database_.generation() && database_.isConnected() && !database_.isLost()) {
            const FbClient& client = database_.client();
            ISC_STATUS_ARRAY status{};
            client.call(client.api().dsqlFreeStatement, status, &handle_, static_cast<unsigned short>(DSQL_drop));
        }
        handle_ = 0;
    }
    prepared_ = false;
    cursorOpen_ = false;
    in_.reset();
    out_.reset();
    declaredInputs_.clear();
}

void Statement::setSql(std::string sql) {
    release();
    sql_ = std::move(sql);
    ParsedSql parsed = parseNamedParameters(sql_);
    preparedText_ = std::move(parsed.text);
    names_ = std::move(parsed.names);
    positions_ = std::move(parsed.positions);
    values_.assign(names_.size(), Value{});
}

// The parser stored the names in upper case, so ":Id" in the text is found as "id" or "ID"; a name
// the text lacks raises UsageError.
std::size_t Statement::indexOf(std::string_view name) const {
    const std::string wanted = asciiUpper(name);
    for (std::size_t i = 0; i < names_.size(); ++i) {
        if (names_[i] == wanted) return i;
    }
    throw UsageError("Parameter " + wanted + " not found");
}

// Setting touches values_ alone, so it works before prepare(), and a value stays for later
// executions until it is set again or setSql() runs.
void Statement::setInteger(std::string_view name, std::int32_t value) { values_[indexOf(name)] = value; }
void Statement::setText(std::string_view name, std::string value) { values_[indexOf(name)] = std::move(value); }
void Statement::setDouble(std::string_view name, double value) { values_[indexOf(name)] = value; }
void Statement::setDate(std::string_view name, OleDate value) { values_[indexOf(name)] = value; }
void Statement::setNull(std::string_view name) { values_[indexOf(name)] = std::monostate{}; }

void Statement::prepare() {
    if (database_.isLost()) database_.raiseLost();
    if (prepared_ && generation_ == database_.generation() && database_.isConnected()) return;
    release();
    transaction_.ensureActive();
    const FbClient& client = database_.client();
    ISC_STATUS_ARRAY status{};
    // Stored before the handle exists, so that release(), should a later step fail, takes the
    // handle for one of the current attachment and frees it.
    generation_ = database_.generation();
    if (client.call(client.api().dsqlAllocateStatement, status, database_.handle(), &handle_)) {
        handle_ = 0;
        database_.raise(status);
    }
    try {
        out_ = std::make_unique<Sqlda>(1);
        if (client.call(client.api().dsqlPrepare, status, transaction_.handle(), &handle_,
                        static_cast<unsigned short>(preparedText_.size()), preparedText_.c_str(), kDialect,
                        out_->da())) {
            database_.raise(status);
        }
        describe();
    } catch (...) {
        release();
        throw;
    }
    prepared_ = true;
}

void Statement::describe() {
    const FbClient& client = database_.client();
    ISC_STATUS_ARRAY status{};

    const char items[] = {isc_info_sql_stmt_type};
    char info[16] = {};
    if (client.call(client.api().dsqlSqlInfo, status, &handle_, static_cast<short>(sizeof items), items,
                    static_cast<short>(sizeof info), info)) {
        database_.raise(status);
    }
    long type = 0;
    // The answer is the item's code, a two-byte length with the low byte first, then the value in
    // the same order: length bytes 4 0 and value bytes 1 0 0 0 give type 1.
    if (info[0] == isc_info_sql_stmt_type) {
        const int length = static_cast<unsigned char>(info[1]) | (static_cast<unsigned char>(info[2]) << 8);
        for (int i = 0; i < length && i < 4; ++i)
            type |= static_cast<long>(static_cast<unsigned char>(info[3 + i])) << (8 * i);
    }
    isQuery_ = type == isc_info_sql_stmt_select || type == isc_info_sql_stmt_select_for_upd;

    const short columns = out_->da()->sqld;
    // The prepare had room for one column but reports the true count. With eight columns sqld is 8
    // against sqln 1, so a second describe fills an area of eight.
    if (columns > out_->da()->sqln) {
        out_ = std::make_unique<Sqlda>(columns);
        if (client.call(client.api().dsqlDescribe, status, &handle_, kDialect, out_->da())) database_.raise(status);
    }
    out_->allocateBuffers();

    const auto markers = static_cast<short>(positions_.size());
    in_ = std::make_unique<Sqlda>(markers);
    if (client.call(client.api().dsqlDescribeBind, status, &handle_, kDialect, in_->da())) database_.raise(status);
    // The parser counts only the markers it put in itself. A "?" written directly, as in "A = ?
    // AND B = :X", makes the server count 2 against 1 and is refused here.
    if (in_->da()->sqld != markers) {
        throw DbError("The statement has " + std::to_string(in_->da()->sqld) + " parameters, its text names " +
                      std::to_string(markers));
    }
    // bindInputs() overwrites the types in the live area, so the described ones are kept apart for
    // each later execution.
    declaredInputs_.assign(in_->da()->sqlvar, in_->da()->sqlvar + markers);
    in_->buffers.assign(static_cast<std::size_t>(markers), std::vector<std::max_align_t>(1));
    in_->indicators.assign(static_cast<std::size_t>(markers), 0);
}

// Each marker takes the type of the value given, not that of its column, and the server converts.
// The area points into values_ and inputDates_, so neither may change before the execute call.
void Statement::bindInputs() {
    XSQLDA* da = in_->da();
    inputDates_.assign(positions_.size(), ISC_TIMESTAMP{});
    for (std::size_t i = 0; i < positions_.size(); ++i) {
        XSQLVAR& var = da->sqlvar[i];
        const XSQLVAR& declared = declaredInputs_[i];
        short& indicator = in_->indicators[i];
        void* scratch = in_->buffers[i].data();
        var = declared;
        var.sqlind = &indicator;
        indicator = 0;
        // An integer 5 sent with the declared scale -2 of a NUMERIC(9,2) would arrive as 0.05.
        var.sqlscale = 0;
        const Value& value = values_[positions_[i]];
        if (const auto* integer = std::get_if<std::int32_t>(&value)) {
            var.sqltype = SQL_LONG | 1;
            var.sqllen = sizeof(ISC_LONG);
            var.sqlsubtype = 0;
            std::memcpy(scratch, integer, sizeof(ISC_LONG));
            var.sqldata = static_cast<ISC_SCHAR*>(scratch);
        } else if (const auto* number = std::get_if<double>(&value)) {
            var.sqltype = SQL_DOUBLE | 1;
            var.sqllen = sizeof(double);
            var.sqlsubtype = 0;
            std::memcpy(scratch, number, sizeof(double));
            var.sqldata = static_cast<ISC_SCHAR*>(scratch);
        } else if (const auto* text = std::get_if<std::string>(&value)) {
            // sqllen is a signed 16-bit number; the limit keeps the cast below within its range.
            if (text->size() > 32765) throw DbError("String is too long for a parameter");
            const int declaredType = declared.sqltype & ~1;
            const bool declaredText = declaredType == SQL_TEXT || declaredType == SQL_VARYING;
            var.sqltype = SQL_TEXT | 1;
            var.sqllen = static_cast<ISC_SHORT>(text->size());
            // For text, sqlsubtype names the character set. A text parameter keeps the declared
            // one; where the server expects another type, such as a number given as text, the
            // bytes are marked as WIN1254.
            var.sqlsubtype = declaredText ? declared.sqlsubtype : kWin1254;
            var.sqldata = const_cast<ISC_SCHAR*>(text->data());
        } else if (const auto* date = std::get_if<OleDate>(&value)) {
            // Day 1.5, noon on 31 December 1899, becomes date 15019 and time 432,000,000. floor()
            // keeps the time part from going negative, which the unsigned ISC_TIME could not hold.
            const double whole = std::floor(date->days);
            ISC_TIMESTAMP& stamp = inputDates_[i];
            stamp.timestamp_date = static_cast<ISC_DATE>(static_cast<long>(whole) + kOleDayZero);
            stamp.timestamp_time = static_cast<ISC_TIME>(std::llround((date->days - whole) * kTimeUnitsPerDay));
            var.sqltype = SQL_TIMESTAMP | 1;
            var.sqllen = sizeof(ISC_TIMESTAMP);
            var.sqlsubtype = 0;
            var.sqldata = reinterpret_cast<ISC_SCHAR*>(&stamp);
        } else {
            // A null needs no data; any type carries it.
            var.sqltype = SQL_TEXT | 1;
            var.sqllen = 0;
            var.sqlsubtype = 0;
            var.sqldata = static_cast<ISC_SCHAR*>(scratch);
            indicator = -1;
        }
    }
}

void Statement::execute() {
    prepare();
    // prepare() returns early for a statement already prepared, so a transaction ended since then
    // is started again here.
    transaction_.ensureActive();
    close();
    bindInputs();
    const FbClient& client = database_.client();
    ISC_STATUS_ARRAY status{};
    // A statement that is no query but returns values, such as EXECUTE PROCEDURE, delivers its one
    // row with the execute call itself: the columns can be read at once, and fetch() returns
    // false.
    XSQLDA* output = (!isQuery_ && out_->da()->sqld > 0) ? out_->da() : nullptr;
    if (client.call(client.api().dsqlExecute2, status, transaction_.handle(), &handle_, kDialect,
                    positions_.empty() ? nullptr : in_->da(), output)) {
        database_.raise(status);
    }
    cursorOpen_ = isQuery_;
}

bool Statement::executeSingleton() {
    prepare();
    transaction_.ensureActive();
    close();
    bindInputs();
    const FbClient& client = database_.client();
    ISC_STATUS_ARRAY status{};
    XSQLDA* output = out_->da()->sqld > 0 ? out_->da() : nullptr;
    const ISC_STATUS result = client.call(client.api().dsqlExecute2, status, transaction_.handle(), &handle_, kDialect,
                                          positions_.empty() ? nullptr : in_->da(), output);
    // No row: the client says so as a fetch past the end of the stream.
    if (result == 100 || (result != 0 && status[1] == isc_stream_eof)) return false;
    if (result != 0) database_.raise(status);
    return output != nullptr;
}

bool Statement::fetch() {
    if (!cursorOpen_) return false;
    if (database_.isLost()) database_.raiseLost();
    const FbClient& client = database_.client();
    ISC_STATUS_ARRAY status{};
    const ISC_STATUS result = client.call(client.api().dsqlFetch, status, &handle_, kDialect, out_->da());
    // 100 is the client's code for no more rows, not an error. Closing here ends the cursor, and
    // further calls return false without asking the server.
    if (result == 100) {
        close();
        return false;
    }
    if (result != 0) database_.raise(status);
    return true;
}

void Statement::close() {
    if (!cursorOpen_) return;
    // Cleared first, so a close that fails is not tried again, and a cursor of a lost or replaced
    // attachment is simply forgotten.
    cursorOpen_ = false;
    if (generation_ != database_.generation() || !database_.isConnected() || database_.isLost()) return;
    const FbClient& client = database_.client();
    ISC_STATUS_ARRAY status{};
    if (client.call(client.api().dsqlFreeStatement, status, &handle_, static_cast<unsigned short>(DSQL_close))) {
        database_.raise(status);
    }
}

std::size_t Statement::columnCount() const { return out_ ? static_cast<std::size_t>(out_->da()->sqld) : 0; }

const XSQLVAR& Statement::column(std::size_t index) const {
    if (!out_ || index >= columnCount()) throw UsageError("Column index " + std::to_string(index) + " out of range");
    return out_->da()->sqlvar[index];
}

std::string Statement::columnName(std::size_t index) const {
    const XSQLVAR& var = column(index);
    return std::string(var.aliasname, static_cast<std::size_t>(var.aliasname_length));
}

bool Statement::isNull(std::size_t index) const {
    const XSQLVAR& var = column(index);
    return var.sqlind && *var.sqlind < 0;
}

// A null gives 0, which isNull() tells from a stored 0. Text is parsed by way of asText(), which
// turns to this method only for types that are not text, so the two never call each other in a
// circle.
double Statement::asDouble(std::size_t index) const {
    const XSQLVAR& var = column(index);
    if (*var.sqlind < 0) return 0;
    if (const auto stored = storedInteger(var)) {
        // A NUMERIC is stored as an integer with a negative scale: 1250 with scale -2 is 1250 /
        // 100 = 12.5.
        return static_cast<double>(*stored) / (var.sqlscale < 0 ? powerOfTen(-var.sqlscale) : 1);
    }
    switch (var.sqltype & ~1) {
    case SQL_FLOAT: {
        float v;
        std::memcpy(&v, var.sqldata, sizeof v);
        return v;
    }
    case SQL_DOUBLE:
    case SQL_D_FLOAT: {
        double v;
        std::memcpy(&v, var.sqldata, sizeof v);
        return v;
    }
    case SQL_BOOLEAN:
        return *var.sqldata ? 1 : 0;
    case SQL_TIMESTAMP:
    case SQL_TYPE_DATE:
        return asDate(index).days;
    case SQL_TEXT:
    case SQL_VARYING:
        return parseDecimal(asText(index));
    default:
        throw DbError("Column " + columnName(index) + " is not a number");
    }
}

std::int32_t Statement::asInteger(std::size_t index) const {
    const XSQLVAR& var = column(index);
    if (*var.sqlind < 0) return 0;
    // A scaled value takes the way through asDouble() and is rounded: a NUMERIC 12.50 gives 13.
    if (const auto stored = storedInteger(var); stored && var.sqlscale == 0) return toInt32(*stored);
    return toInt32(asDouble(index));
}

std::int64_t Statement::asInt64(std::size_t index) const {
    const XSQLVAR& var = column(index);
    if (*var.sqlind < 0) return 0;
    // Returned without a detour through double, which cannot hold every integer past 2^53:
    // 9007199254740993 would become 9007199254740992.
    if (const auto stored = storedInteger(var); stored && var.sqlscale == 0) return *stored;
    const double rounded = std::round(asDouble(index));
    // 2^63 is the first value past the range; every double below it converts.
    if (!std::isfinite(rounded) || rounded < -9223372036854775808.0 || rounded >= 9223372036854775808.0) {
        throw DbError(
            "Integer overflow. The result of an integer operation caused the most significant bit "
            "of the result to carry");
    }
    return static_cast<std::int64_t>(rounded);
}

std::string Statement::asText(std::size_t index) const {
    const XSQLVAR& var = column(index);
    if (*var.sqlind < 0) return {};
    switch (var.sqltype & ~1) {
    case SQL_TEXT: {
        // A CHAR column comes padded with blanks to its full length, so trailing blanks are
        // dropped; the VARCHAR case below keeps them.
        std::string text(var.sqldata, static_cast<std::size_t>(var.sqllen));
        while (!text.empty() && text.back() == ' ') text.pop_back();
        return text;
    }
    case SQL_VARYING: {
        unsigned short length;
        std::memcpy(&length, var.sqldata, sizeof length);
        return std::string(var.sqldata + 2, length);
    }
    default:
        if (const auto stored = storedInteger(var); stored && var.sqlscale == 0) return std::to_string(*stored);
        // A date comes out as its day number, "1.5" for noon on 31 December 1899.
        return formatNumber(asDouble(index));
    }
}

OleDate Statement::asDate(std::size_t index) const {
    const XSQLVAR& var = column(index);
    if (*var.sqlind < 0) return {};
    switch (var.sqltype & ~1) {
    case SQL_TIMESTAMP: {
        ISC_TIMESTAMP v;
        std::memcpy(&v, var.sqldata, sizeof v);
        // The reverse of bindInputs(): date 15019 and time 432,000,000 give 1 + 0.5 = 1.5.
        return {static_cast<double>(static_cast<long>(v.timestamp_date) - kOleDayZero) +
                v.timestamp_time / kTimeUnitsPerDay};
    }
    case SQL_TYPE_DATE: {
        ISC_DATE v;
        std::memcpy(&v, var.sqldata, sizeof v);
        return {static_cast<double>(static_cast<long>(v) - kOleDayZero)};
    }
    default:
        throw DbError("Column " + columnName(index) + " is not a date");
    }
}

} // namespace tesvira
