#include "dbaccess/ImportGuard.h"

#include "dbaccess/Cp1254.h"
#include "dbaccess/Error.h"
#include "dbaccess/Statement.h"

#include <charconv>
#include <cstdio>

namespace tesvira {
namespace {

// A timestamp expression as the server's text "YYYY-MM-DD HH:MM:SS.ffff".
// Dialect 1's own cast gives "15-DEC-2026 4:03:07.1230" instead, and leaves
// out a time of midnight.
std::string timeText(const std::string& timestamp) {
    const auto part = [&timestamp](const char* field, int width) {
        return "LPAD(EXTRACT(" + std::string(field) + " FROM " + timestamp + "), " + std::to_string(width) + ", '0')";
    };
    return part("YEAR", 4) + " || '-' || " + part("MONTH", 2) + " || '-' || " + part("DAY", 2) + " || ' ' || " +
           part("HOUR", 2) + " || ':' || " + part("MINUTE", 2) + " || ':' || " + part("SECOND", 7);
}

// Session variables stay with the attachment whatever becomes of the
// transaction that set them; SELECT evaluates RDB$SET_CONTEXT when the row is
// fetched. CURRENT_TIMESTAMP is one reading of the clock for the statement.
const std::string& markSql() {
    static const std::string sql = std::string("SELECT RDB$SET_CONTEXT('USER_SESSION', '") + ImportGuard::kMarkerName +
                                   "', " + timeText("CURRENT_TIMESTAMP") +
                                   " || ';' || CAST(:DATA AS VARCHAR(20))) FROM RDB$DATABASE";
    return sql;
}

// Host and process names arrive as the client sent them, in the metadata's
// UTF-8, which need not fit the connection's character set: read as bytes.
const std::string& lookSql() {
    static const std::string sql =
        std::string(
            "SELECT V.MON$ATTACHMENT_ID, V.MON$VARIABLE_VALUE, "
            "CAST(A.MON$REMOTE_HOST AS VARCHAR(765) CHARACTER SET OCTETS), A.MON$REMOTE_ADDRESS, "
            "CAST(A.MON$REMOTE_PROCESS AS VARCHAR(765) CHARACTER SET OCTETS), A.MON$REMOTE_PID, ") +
        timeText("A.MON$TIMESTAMP") + ", " + timeText("CURRENT_TIMESTAMP") +
        " FROM MON$CONTEXT_VARIABLES V LEFT JOIN MON$ATTACHMENTS A ON A.MON$ATTACHMENT_ID = V.MON$ATTACHMENT_ID"
        " WHERE V.MON$VARIABLE_NAME = '" +
        ImportGuard::kMarkerName + "' AND V.MON$ATTACHMENT_ID <> CURRENT_CONNECTION";
    return sql;
}
const std::string kOrderSql = " ORDER BY V.MON$ATTACHMENT_ID";
const std::string kOnlyGuardSql = " AND V.MON$ATTACHMENT_ID = :GUARD";

const std::string kEndSql = "DELETE FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID = :ID";

constexpr std::int64_t kTicksPerSecond = 10000;
constexpr std::int64_t kTicksPerDay = 86400 * kTicksPerSecond;

bool isLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int daysInMonth(int year, int month) {
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && isLeapYear(year) ? 29 : kDays[month - 1];
}

// The number written with exactly text's characters, all decimal digits.
std::optional<int> digits(std::string_view text) {
    int value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return value;
}

// What follows the last slash or backslash.
std::string fileName(const std::string& path) {
    const std::size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// "127.0.0.1/40598" without "/40598".
std::string withoutPort(const std::string& address) {
    const std::size_t slash = address.rfind('/');
    if (slash == std::string::npos || slash + 1 == address.size()) return address;
    for (std::size_t i = slash + 1; i < address.size(); ++i) {
        if (address[i] < '0' || address[i] > '9') return address;
    }
    return address.substr(0, slash);
}

} // namespace

std::optional<ImportGuard::ServerTime> ImportGuard::ServerTime::parse(std::string_view text) noexcept {
    // YYYY-MM-DD HH:MM:SS.ffff
    if (text.size() != 24 || text[4] != '-' || text[7] != '-' || text[10] != ' ' || text[13] != ':' ||
        text[16] != ':' || text[19] != '.') {
        return std::nullopt;
    }
    const auto year = digits(text.substr(0, 4));
    const auto month = digits(text.substr(5, 2));
    const auto day = digits(text.substr(8, 2));
    const auto hour = digits(text.substr(11, 2));
    const auto minute = digits(text.substr(14, 2));
    const auto second = digits(text.substr(17, 2));
    const auto fraction = digits(text.substr(20, 4));
    if (!year || !month || !day || !hour || !minute || !second || !fraction) return std::nullopt;
    if (*year < 1 || *month < 1 || *month > 12 || *day < 1 || *day > daysInMonth(*year, *month) || *hour > 23 ||
        *minute > 59 || *second > 59) {
        return std::nullopt;
    }
    return ServerTime{*year, *month, *day, *hour, *minute, *second, *fraction};
}

std::int64_t ImportGuard::ServerTime::ticks() const noexcept {
    // Days before this one since 1 January of the year 1 (proleptic Gregorian).
    const std::int64_t y = year - 1;
    std::int64_t days = y * 365 + y / 4 - y / 100 + y / 400;
    for (int m = 1; m < month; ++m) days += daysInMonth(year, m);
    days += day - 1;
    return days * kTicksPerDay + ((hour * 60 + minute) * 60 + second) * kTicksPerSecond + tenThousandths;
}

std::string ImportGuard::ServerTime::shortText() const {
    char text[32];
    std::snprintf(text, sizeof text, "%02d.%02d.%04d %02d:%02d", day, month, year, hour, minute);
    return text;
}

std::optional<ImportGuard::Lease> ImportGuard::Lease::parse(std::string_view markerValue) noexcept {
    const std::size_t separator = markerValue.find(';');
    if (separator == std::string_view::npos) return std::nullopt;
    const auto renewedAt = ServerTime::parse(markerValue.substr(0, separator));
    const std::string_view id = markerValue.substr(separator + 1);
    if (!renewedAt || id.empty() || id.front() == '0') return std::nullopt;
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(id.data(), id.data() + id.size(), value);
    // from_chars takes a leading minus sign; a leading zero was refused above.
    if (error != std::errc() || end != id.data() + id.size() || value <= 0) return std::nullopt;
    return Lease{*renewedAt, value};
}

std::string ImportGuard::Holder::name() const {
    if (!host.empty() && !address.empty() && host != address) return host + " (" + address + ")";
    if (!host.empty()) return host;
    if (!address.empty()) return address;
    // The embedded engine serves only the processes of its own computer.
    std::string detail = process;
    if (processId) detail += (detail.empty() ? "PID " : ", PID ") + std::to_string(*processId);
    return std::string("Bu Bilgisayar") + (detail.empty() ? std::string() : " (" + detail + ")");
}

std::string ImportGuard::Holder::refusalLine() const {
    std::string line = std::string("Güncelleyen: ") + name();
    if (since) line += ", Başlangıç: " + since->shortText();
    return line;
}

std::string ImportGuard::Holder::endedLine() const {
    std::string line = std::string("Güncelleyen: ") + name();
    if (lease) line += ", Son Yanıt: " + lease->renewedAt.shortText();
    return line;
}

ImportGuard::ImportGuard(const Database& connection, std::int64_t dataAttachmentId, LeaseTiming timing)
    : attachment_(connection.client(), connection.settings()), transaction_(attachment_),
      dataAttachmentId_(dataAttachmentId), timing_(timing) {
    if (timing_.renewalInterval <= std::chrono::milliseconds::zero() || timing_.renewalInterval >= timing_.staleLimit) {
        throw UsageError("The lease's renewal interval must be positive and shorter than its stale limit");
    }
    // A lease without a valid id could never be judged, nor its holder ended.
    if (dataAttachmentId_ <= 0) throw UsageError("The data attachment's id must be greater than 0");
    attachment_.connect();
    std::vector<Sighting> others;
    {
        Statement mark(transaction_);
        mark.setSql(markSql());
        mark.setText("DATA", std::to_string(dataAttachmentId_));
        mark.execute();
        mark.fetch();
        mark.close();
        // The server's list of markers is taken at this query, after our own
        // marker is in place.
        others = look(transaction_, std::nullopt);
    }
    // No transaction stays open on the guard's attachment during the run.
    transaction_.commit();

    for (const Sighting& other : others) {
        if (!isStale(other)) {
            holder_ = other.holder;
            release();
            return;
        }
    }
    for (const Sighting& abandoned : others) {
        if (!endAbandoned(abandoned.holder)) {
            release();
            return;
        }
    }
    held_ = true;
    renewal_ = std::thread([this] { renewUntilReleased(); });
}

ImportGuard::~ImportGuard() { release(); }

std::vector<ImportGuard::Sighting> ImportGuard::look(Transaction& transaction, std::optional<std::int64_t> onlyGuard) {
    Statement query(transaction);
    query.setSql(lookSql() + (onlyGuard ? kOnlyGuardSql : std::string()) + kOrderSql);
    if (onlyGuard) query.setText("GUARD", std::to_string(*onlyGuard));
    query.execute();
    std::vector<Sighting> sightings;
    while (query.fetch()) {
        Sighting sighting;
        Holder& holder = sighting.holder;
        holder.guardAttachmentId = query.asInt64(0);
        holder.markerValue = query.asText(1);
        holder.lease = Lease::parse(holder.markerValue);
        holder.host = utf8FromCp1254(query.asText(2));
        holder.address = withoutPort(query.asText(3));
        holder.process = utf8FromCp1254(fileName(query.asText(4)));
        if (!query.isNull(5)) holder.processId = query.asInteger(5);
        holder.since = ServerTime::parse(query.asText(6));
        sighting.now = ServerTime::parse(query.asText(7));
        sightings.push_back(std::move(sighting));
    }
    return sightings;
}

bool ImportGuard::isStale(const Sighting& sighting) const noexcept {
    const std::optional<Lease>& lease = sighting.holder.lease;
    if (!lease || !sighting.now) return false;
    const std::int64_t silence = sighting.now->ticks() - lease->renewedAt.ticks();
    const std::int64_t limit = static_cast<std::int64_t>(timing_.staleLimit.count()) * (kTicksPerSecond / 1000);
    return silence >= limit;
}

bool ImportGuard::endAbandoned(const Holder& abandoned) {
    // A fresh transaction sees the monitoring tables as they are now, not as
    // the claim's look saw them.
    Transaction transaction(attachment_);
    const std::vector<Sighting> now = look(transaction, abandoned.guardAttachmentId);
    if (now.empty()) {
        // It has ended by itself meanwhile.
        transaction.commit();
        return true;
    }
    if (!isStale(now.front())) {
        holder_ = now.front().holder;
        transaction.commit();
        return false;
    }
    // By id only: the data attachment that the lease names, whose open
    // transaction (at most one product's card and price) the server rolls
    // back, and the guard attachment that carries the marker. Another
    // connection from the same computer is never touched.
    Statement end(transaction);
    end.setSql(kEndSql);
    for (const std::int64_t id : {now.front().holder.lease->dataAttachmentId, abandoned.guardAttachmentId}) {
        end.setText("ID", std::to_string(id));
        end.execute();
    }
    transaction.commit();
    endedHolders_.push_back(now.front().holder);
    return true;
}

// Runs on a thread of its own until release(). Its calls are untimed: a
// renewal that waits for the server is nobody's wait. It never raises: a
// renewal that fails is tried again at the next interval, until the
// attachment is lost for good.
void ImportGuard::renewUntilReleased() noexcept {
    try {
        // For the thread's whole life: the client's locale, the stop signals
        // held back (they are for the program's other threads), no timing.
        const FbClient::CallScope calls(attachment_.client(), FbClient::untimed);
        Transaction transaction(attachment_);
        Statement mark(transaction);
        mark.setSql(markSql());
        mark.setText("DATA", std::to_string(dataAttachmentId_));
        std::unique_lock lock(mutex_);
        while (!wake_.wait_for(lock, timing_.renewalInterval, [this] { return stopping_; })) {
            lock.unlock();
            try {
                mark.execute();
                mark.fetch();
                mark.close();
                transaction.commit();
            } catch (const DbError&) {
                // A lost attachment takes no more calls: its transaction and
                // statement are let go without one.
                if (attachment_.isLost()) return;
                transaction.rollbackSilently();
            }
            lock.lock();
        }
    } catch (...) {
    }
}

void ImportGuard::release() noexcept {
    held_ = false;
    if (renewal_.joinable()) {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_all();
        renewal_.join();
    }
    attachment_.detach();
}

} // namespace tesvira
