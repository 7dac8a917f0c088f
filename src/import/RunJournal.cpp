/*
 * Writes the CSV record of an import run, one row per list line. create opens a fresh file and
 * sends the header; write formats rows into a buffer, and flush hands the buffer to the file when
 * a row touched the database or enough has gathered. The first error is kept by fail, after which
 * further rows are dropped without disturbing the caller. close sends what remains, and both the
 * destructor and a new create call it.
 */
#include "import/RunJournal.h"

#include "dbaccess/Cp1254.h"
#include "platform/Folder.h"
#include "platform/LocalTime.h"
#include "platform/SystemErrorText.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string_view>

namespace tesvira {
namespace {

// The UTF-8 byte-order mark, by which a spreadsheet can tell the encoding.
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
constexpr std::string_view kRowEnd = "\r\n";
constexpr char kSeparator = ';';
// What a spreadsheet takes for the start of a formula in a cell.
constexpr std::string_view kFormulaStarts = "=+-@\t\r";

// What ends a folder's name in a path: '/', and on Windows '\\' too, which
// is the one the journal's path is joined with there.
constexpr std::string_view kFolderSeparators =
    std::filesystem::path::preferred_separator == '/' ? std::string_view("/") : std::string_view("/\\");
// Taken from the end of the set, so the preferred separator must stay last in it.
constexpr char kFolderSeparator = kFolderSeparators.back();

// The folder of the list, with its trailing separator; "" for a bare file name.
std::string folderOf(const std::string& listPath) {
    // A bare file name gives "", which makes the journal's folder relative to the working
    // directory.
    const std::size_t slash = listPath.find_last_of(kFolderSeparators);
    return slash == std::string::npos ? std::string() : listPath.substr(0, slash + 1);
}

// A text cell: after an apostrophe when it starts as a spreadsheet formula
// would, in double quotes when it must be.
void appendField(std::string& out, std::string_view field) {
    // The two tests are independent, and the apostrophe goes inside the quotes. The field =A;"b"
    // has both properties and comes out as "'=A;""b""".
    const bool formulaLike = !field.empty() && kFormulaStarts.find(field.front()) != std::string_view::npos;
    const bool quoted = field.find_first_of(";\"\r\n") != std::string_view::npos;
    if (quoted) out += '"';
    if (formulaLike) out += '\'';
    if (!quoted) {
        out += field;
        return;
    }
    for (const char c : field) {
        if (c == '"') out += '"';
        out += c;
    }
    out += '"';
}

template <typename Integer>
void appendInteger(std::string& out, Integer value) {
    // Enough for any 64-bit integer, at most 20 characters with its sign; to_chars adds no
    // terminating zero, so the end comes from result.ptr.
    char text[24];
    const auto result = std::to_chars(text, text + sizeof text, value);
    out.append(text, result.ptr);
}

void appendTwoDigits(std::string& out, unsigned value) {
    out += static_cast<char>('0' + value / 10 % 10);
    out += static_cast<char>('0' + value % 10);
}

// An OLE Automation day count as dd.mm.yyyy (proleptic Gregorian calendar;
// a year before 1000 keeps its leading zeros, as the date was written).
void appendDate(std::string& out, double oleDays) {
    // Days since 1970-01-01, then the civil date (H. Hinnant's algorithm).
    long long days = static_cast<long long>(std::floor(oleDays)) - 25569;
    // Moves day 0 to 1 March of year 0. With years starting in March the leap day falls last, so
    // month lengths follow one formula. Day 45292 becomes 19723 above and 739191 here: era 5, day
    // 8706 of it, year 23, day 306 of that year, shifted month 10, thus 01.01.2024.
    days += 719468;
    // Integer division rounds toward zero, so days before the epoch are shifted first to round
    // down and keep dayOfEra from going negative.
    const long long era = (days >= 0 ? days : days - 146096) / 146097;
    const long long dayOfEra = days - era * 146097;
    const long long yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const long long dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const long long shiftedMonth = (5 * dayOfYear + 2) / 153;
    const unsigned day = static_cast<unsigned>(dayOfYear - (153 * shiftedMonth + 2) / 5 + 1);
    const unsigned month = static_cast<unsigned>(shiftedMonth < 10 ? shiftedMonth + 3 : shiftedMonth - 9);
    // January and February belong to the March-based year that began before them, hence the extra
    // 1.
    const long long year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);
    appendTwoDigits(out, day);
    out += '.';
    appendTwoDigits(out, month);
    out += '.';
    char text[24];
    std::snprintf(text, sizeof text, "%04lld", year);
    out += text;
}

// The shortest fixed-point text that reads back as the value, with a comma.
void appendDecimal(std::string& out, double value) {
    // Fixed notation can need over 300 characters for very large or very small doubles, so a short
    // buffer would not do.
    char text[400];
    const auto result = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed);
    for (const char* c = text; c != result.ptr; ++c) out += *c == '.' ? ',' : *c;
}

} // namespace

RunJournal::~RunJournal() { close(); }

std::string RunJournal::fileName(const std::tm& localTime, int attempt) {
    char text[96];
    const int length =
        std::snprintf(text, sizeof text, "KAMUSTOK-%04d%02d%02d-%02d%02d%02d", localTime.tm_year + 1900,
                      localTime.tm_mon + 1, localTime.tm_mday, localTime.tm_hour, localTime.tm_min, localTime.tm_sec);
    // A negative result from snprintf would otherwise become a huge offset into text.
    const std::size_t stem = static_cast<std::size_t>(std::max(0, length));
    if (attempt > 1) {
        std::snprintf(text + stem, sizeof text - stem, "-%d.csv", attempt);
    } else {
        std::snprintf(text + stem, sizeof text - stem, ".csv");
    }
    return text;
}

const char* RunJournal::outcomeWord(LineOutcome outcome) {
    switch (outcome) {
    case LineOutcome::Added:
        return "EKLENDİ";
    case LineOutcome::AddedWithoutPrice:
        return "FİYATSIZ EKLENDİ";
    case LineOutcome::PriceFailed:
        return "FİYAT KAYDEDİLEMEDİ";
    case LineOutcome::CardFailed:
        return "KART KAYDEDİLEMEDİ";
    case LineOutcome::Known:
        return "MEVCUT";
    case LineOutcome::NoBarcode:
        return "BARKOD YOK";
    case LineOutcome::BarcodeTooLong:
        return "BARKOD UZUN";
    case LineOutcome::Stopped:
        return "DURDU";
    }
    return "";
}

// Absent values still get their separators, so each row keeps the header's eight columns. The
// message is UTF-8 already and is not converted.
void RunJournal::appendRow(std::string& out, const JournalRow& row) {
    appendInteger(out, row.line);
    out += kSeparator;
    appendField(out, utf8FromCp1254(row.barcode));
    out += kSeparator;
    appendField(out, utf8FromCp1254(row.name));
    out += kSeparator;
    out += outcomeWord(row.outcome);
    out += kSeparator;
    if (row.stockCode) appendInteger(out, *row.stockCode);
    out += kSeparator;
    if (row.priceDate) appendDate(out, *row.priceDate);
    out += kSeparator;
    if (row.price) appendDecimal(out, *row.price);
    out += kSeparator;
    appendField(out, row.message);
    out += kRowEnd;
}

bool RunJournal::create(const std::string& listPath, std::time_t startedAt) {
    // A journal still open is finished first; its flush needs the old buffer and may set failure_,
    // so the state is reset only afterwards.
    close();
    created_ = false;
    failure_.reset();
    buffer_.clear();
    // If the local time is unavailable, a zeroed tm still gives a usable name:
    // KAMUSTOK-19000100-000000.csv.
    const std::tm local = platform::localTime(startedAt).value_or(std::tm{});
    const std::string folder = folderOf(listPath) + kFolderName;
    // Set before the folder is made, so path() can name the intended file even if that fails.
    path_ = folder + kFolderSeparator + fileName(local, 1);
    if (const int error = platform::makeFolder(folder)) {
        fail(error);
        return false;
    }
    for (int attempt = 1; attempt <= kMaxAttempts; ++attempt) {
        path_ = folder + kFolderSeparator + fileName(local, attempt);
        int error = 0;
        const platform::File::Created created = file_.createNew(path_, error);
        if (created == platform::File::Created::Yes) break;
        // Only a taken name is worth another attempt; any other error ends the search.
        if (created == platform::File::Created::Failed) {
            fail(error);
            return false;
        }
    }
    // Reached with no open file only when every name tried was taken.
    if (!file_.isOpen()) {
        fail(platform::alreadyExistsError());
        return false;
    }
    // Set before the header is flushed: if that write fails, the file exists all the same, so
    // created() is true and whole() false.
    created_ = true;
    buffer_ += kByteOrderMark;
    buffer_ += kHeader;
    buffer_ += kRowEnd;
    return flush();
}

void RunJournal::write(const JournalRow& row) { write(std::span<const JournalRow>(&row, 1)); }

void RunJournal::write(std::span<const JournalRow> rows) {
    if (!file_.isOpen() || failure_) return;
    bool wroteToDatabase = false;
    for (const JournalRow& row : rows) {
        appendRow(buffer_, row);
        // One such row is enough to flush the whole batch. Two Known rows followed by an Added one
        // go out together in a single flush, in their order.
        wroteToDatabase =
            wroteToDatabase || (row.outcome != LineOutcome::Known && row.outcome != LineOutcome::NoBarcode &&
                                row.outcome != LineOutcome::BarcodeTooLong);
    }
    if (wroteToDatabase || buffer_.size() >= kBufferLimit) flush();
}

bool RunJournal::flush() {
    if (failure_) return false;
    // The buffer is emptied on either path, here by fail and below after success, so the same
    // bytes are not sent twice.
    if (const int error = file_.writeAll(buffer_.data(), buffer_.size())) {
        fail(error);
        return false;
    }
    buffer_.clear();
    return true;
}

void RunJournal::close() noexcept {
    if (!file_.isOpen()) return;
    try {
        flush();
        if (const int error = file_.close(); error != 0 && !failure_) fail(error);
    } catch (...) {
        // Out of memory while keeping the failure: the journal just ends.
    }
    // Needed for the path where an exception left the block above before the file was closed.
    file_.close();
    buffer_.clear();
}

void RunJournal::fail(int code) {
    // Later errors are often consequences of the first, so only that one is kept. Dropping the
    // buffer also discards rows that were waiting.
    if (!failure_) failure_.emplace(platform::systemErrorText(code));
    buffer_.clear();
}

} // namespace tesvira
