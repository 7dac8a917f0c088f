#include "import/FieldConversions.h"

#include "platform/LocalTime.h"

#include <cmath>
#include <cstdint>
#include <ctime>

namespace tesvira {

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

bool isNumberSeparator(char c) { return c == ',' || c == '.'; }

// Exactly representable powers of ten.
constexpr double kExactPowersOfTen[] = {
    1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
    1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22,
};
constexpr int kMaxExactPower = 22;
constexpr std::uint64_t kMaxExactMantissa = std::uint64_t{1} << 53;
constexpr int kMaxSignificantDigits = 19; // fits an unsigned 64-bit integer

// mantissa * 10^exponent as the nearest double when both factors are exact
// doubles (up to 2^53 and 10^22), which covers every field of the list's
// widths; otherwise through long double, where the last bit may be off.
// 0 when the value does not fit a double.
double scaleByPowerOfTen(std::uint64_t mantissa, long long exponent) {
    if (mantissa == 0) return 0.0;
    if (mantissa <= kMaxExactMantissa && exponent >= -kMaxExactPower && exponent <= kMaxExactPower) {
        const double m = static_cast<double>(mantissa);
        return exponent >= 0 ? m * kExactPowersOfTen[exponent] : m / kExactPowersOfTen[-exponent];
    }
    // Far beyond the range of a double either way; keeps powl's argument sane.
    if (exponent > 400) return 0.0;
    if (exponent < -400) return 0.0;
    const long double m = static_cast<long double>(mantissa);
    const long double scale = std::pow(10.0L, static_cast<long double>(exponent < 0 ? -exponent : exponent));
    const double value = static_cast<double>(exponent >= 0 ? m * scale : m / scale);
    return std::isfinite(value) ? value : 0.0;
}

struct DigitGroup {
    int value = 0;
    std::size_t length = 0; // characters, leading zeros included
};

// Reads a group of digits at text[pos]: digits are taken while the value read
// so far is below 1000. False when no digit stands there or a digit is left
// over after the group.
bool readDateGroup(std::string_view text, std::size_t& pos, DigitGroup& group) {
    const std::size_t start = pos;
    int value = 0;
    while (pos < text.size() && isDigit(text[pos]) && value < 1000) {
        value = value * 10 + (text[pos] - '0');
        ++pos;
    }
    if (pos == start) return false;
    if (pos < text.size() && isDigit(text[pos])) return false;
    group.value = value;
    group.length = pos - start;
    return true;
}

bool isLeapYear(long long year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int daysInMonth(long long year, int month) {
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && isLeapYear(year) ? 29 : kDays[month - 1];
}

// Days from 1 March of year 0 of the proleptic Gregorian calendar, shifted so
// that 1970-01-01 is 0.
long long daysFromCivil(long long year, int month, int day) {
    year -= month <= 2 ? 1 : 0;
    const long long era = (year >= 0 ? year : year - 399) / 400;
    const long long yearOfEra = year - era * 400;
    const long long dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const long long dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra - 719468;
}

} // namespace

long long oleDayCount(int year, int month, int day) {
    static const long long kOleEpoch = daysFromCivil(1899, 12, 30);
    return daysFromCivil(year, month, day) - kOleEpoch;
}

double parseNumberField(std::string_view text, const RegionalSettings& /*settings*/) {
    // The leading and trailing bytes 0..32 that trimming would remove are
    // dropped like every other byte that is neither a digit nor a separator.
    // Each ',' and '.' stands for the decimal point and nothing else does,
    // whatever the regional settings.
    std::uint64_t mantissa = 0;
    int significantDigits = 0;
    long long exponent = 0;
    bool afterSeparator = false;

    for (const char c : text) {
        if (isNumberSeparator(c)) {
            if (afterSeparator) return 0.0;
            afterSeparator = true;
            continue;
        }
        if (!isDigit(c)) continue;
        const int digit = c - '0';
        if (mantissa == 0 && digit == 0) {
            // A leading zero: only its place counts.
            if (afterSeparator) --exponent;
            continue;
        }
        if (significantDigits < kMaxSignificantDigits) {
            mantissa = mantissa * 10 + static_cast<std::uint64_t>(digit);
            ++significantDigits;
            if (afterSeparator) --exponent;
        } else if (!afterSeparator) {
            ++exponent; // digits beyond what the mantissa holds are cut off
        }
    }
    return scaleByPowerOfTen(mantissa, exponent);
}

double parseDateField(std::string_view text, const RegionalSettings& settings, int currentYear) {
    // Every byte that is not a digit counts as a date separator.
    DigitGroup groups[3];
    std::size_t count = 0;
    std::size_t pos = 0;

    if (!readDateGroup(text, pos, groups[0])) return 0.0;
    if (pos == text.size()) return 0.0; // a single group
    ++pos;
    if (!readDateGroup(text, pos, groups[1])) return 0.0;
    count = 2;
    if (pos < text.size()) {
        ++pos;
        if (!readDateGroup(text, pos, groups[2])) return 0.0;
        count = 3;
        if (pos < text.size()) {
            ++pos; // one closing separator
            if (pos < text.size()) return 0.0;
        }
    }

    using Order = RegionalSettings::DateOrder;
    int day = 0;
    int month = 0;
    long long year = currentYear;
    if (count == 2) {
        if (settings.dateOrder == Order::DayMonthYear) {
            day = groups[0].value;
            month = groups[1].value;
        } else {
            month = groups[0].value;
            day = groups[1].value;
        }
    } else {
        DigitGroup yearGroup;
        switch (settings.dateOrder) {
        case Order::DayMonthYear:
            day = groups[0].value;
            month = groups[1].value;
            yearGroup = groups[2];
            break;
        case Order::MonthDayYear:
            month = groups[0].value;
            day = groups[1].value;
            yearGroup = groups[2];
            break;
        case Order::YearMonthDay:
            yearGroup = groups[0];
            month = groups[1].value;
            day = groups[2].value;
            break;
        }
        year = yearGroup.value;
        if (yearGroup.length <= 2) {
            const long long windowStart = static_cast<long long>(currentYear) - 50;
            year += windowStart / 100 * 100;
            if (year < windowStart) year += 100;
        }
    }

    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || day > daysInMonth(year, month)) return 0.0;
    return static_cast<double>(oleDayCount(static_cast<int>(year), month, day));
}

int currentYear() {
    const std::time_t now = std::time(nullptr);
    const std::optional<std::tm> local = platform::localTime(now);
    return local ? local->tm_year + 1900 : 1970;
}

} // namespace tesvira
