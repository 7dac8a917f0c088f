#include "import/RegionalSettings.h"

#include <langinfo.h>
#include <locale.h>

#include <string>

namespace tesvira {

namespace {

using DateOrder = RegionalSettings::DateOrder;

enum class DatePart { None, Day, Month, Year };

struct StrftimeItem {
    DatePart part = DatePart::None; // first date part this conversion writes
    char separator = 0;             // separator it writes itself (%D, %F), else 0
};

StrftimeItem describeConversion(char conversion) {
    switch (conversion) {
    case 'd': case 'e':
        return {DatePart::Day, 0};
    case 'm': case 'b': case 'B': case 'h':
        return {DatePart::Month, 0};
    case 'y': case 'Y': case 'C': case 'G': case 'g':
        return {DatePart::Year, 0};
    case 'D': // %m/%d/%y
        return {DatePart::Month, '/'};
    case 'F': // %Y-%m-%d
        return {DatePart::Year, '-'};
    default:
        return {};
    }
}

bool isAsciiPunctuation(char c) {
    const unsigned char u = static_cast<unsigned char>(c);
    return u > 32 && u < 127 && !(c >= '0' && c <= '9') && !(c >= 'a' && c <= 'z') &&
           !(c >= 'A' && c <= 'Z');
}

bool isStrftimeFlag(char c) {
    return c == '_' || c == '-' || c == '0' || c == '^' || c == '#';
}

// Walks a strftime-style format and calls onConversion(item) for every
// conversion and onLiteral(byte) for every literal byte, until one returns true.
template <typename OnConversion, typename OnLiteral>
void walkStrftimeFormat(std::string_view format, OnConversion onConversion, OnLiteral onLiteral) {
    std::size_t i = 0;
    while (i < format.size()) {
        if (format[i] != '%') {
            if (onLiteral(format[i]))
                return;
            ++i;
            continue;
        }
        ++i;
        // Flags, field width and the E / O modifiers of glibc.
        while (i < format.size() && isStrftimeFlag(format[i]))
            ++i;
        while (i < format.size() && format[i] >= '0' && format[i] <= '9')
            ++i;
        if (i < format.size() && (format[i] == 'E' || format[i] == 'O'))
            ++i;
        if (i >= format.size())
            return;
        const char conversion = format[i++];
        if (conversion == '%') {
            if (onLiteral('%'))
                return;
            continue;
        }
        if (onConversion(describeConversion(conversion)))
            return;
    }
}

DateOrder orderOfFirstPart(DatePart part) {
    switch (part) {
    case DatePart::Day:
        return DateOrder::DayMonthYear;
    case DatePart::Year:
        return DateOrder::YearMonthDay;
    default:
        return DateOrder::MonthDayYear;
    }
}

// A separator given by the locale as a C string: usable when it is one byte
// that is not a digit.
char singleByteSeparator(const char* text, char fallback) {
    if (text == nullptr || text[0] == '\0' || text[1] != '\0')
        return fallback;
    if (text[0] >= '0' && text[0] <= '9')
        return fallback;
    return text[0];
}

} // namespace

std::optional<DateOrder> RegionalSettings::dateOrderNamed(std::string_view name) {
    if (name.size() != 3)
        return std::nullopt;
    std::string upper(name);
    for (char& c : upper) {
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    }
    if (upper == "DMY")
        return DateOrder::DayMonthYear;
    if (upper == "MDY")
        return DateOrder::MonthDayYear;
    if (upper == "YMD")
        return DateOrder::YearMonthDay;
    return std::nullopt;
}

DateOrder RegionalSettings::orderFromShortDateFormat(std::string_view format) {
    for (const char c : format) {
        switch (c) {
        case 'd': case 'D':
            return DateOrder::DayMonthYear;
        case 'y': case 'Y': case 'e': case 'E':
            return DateOrder::YearMonthDay;
        case 'm': case 'M':
            return DateOrder::MonthDayYear;
        default:
            break;
        }
    }
    return DateOrder::MonthDayYear;
}

DateOrder RegionalSettings::orderFromStrftimeFormat(std::string_view format) {
    DatePart first = DatePart::None;
    walkStrftimeFormat(
        format,
        [&](const StrftimeItem& item) {
            first = item.part;
            return item.part != DatePart::None;
        },
        [](char) { return false; });
    return orderOfFirstPart(first);
}

char RegionalSettings::separatorFromStrftimeFormat(std::string_view format) {
    char separator = '/';
    bool seenPart = false;
    walkStrftimeFormat(
        format,
        [&](const StrftimeItem& item) {
            if (item.part == DatePart::None)
                return false;
            if (!seenPart && item.separator != 0) {
                separator = item.separator;
                return true;
            }
            seenPart = true;
            return false;
        },
        [&](char literal) {
            if (seenPart && isAsciiPunctuation(literal)) {
                separator = literal;
                return true;
            }
            return false;
        });
    return separator;
}

RegionalSettings RegionalSettings::fromSystemLocale() {
    std::string radix;
    std::string dateFormat;
    if (locale_t fromEnvironment = newlocale(LC_ALL_MASK, "", static_cast<locale_t>(0))) {
        radix = nl_langinfo_l(RADIXCHAR, fromEnvironment);
        dateFormat = nl_langinfo_l(D_FMT, fromEnvironment);
        freelocale(fromEnvironment);
    } else {
        radix = nl_langinfo(RADIXCHAR);
        dateFormat = nl_langinfo(D_FMT);
    }

    RegionalSettings settings;
    settings.decimalSeparator = singleByteSeparator(radix.c_str(), '.');
    settings.dateSeparator = separatorFromStrftimeFormat(dateFormat);
    settings.dateOrder = orderFromStrftimeFormat(dateFormat);
    return settings;
}

RegionalSettings RegionalSettings::forList(std::optional<DateOrder> setOrder) {
    RegionalSettings settings = fromSystemLocale();
    if (setOrder) settings.dateOrder = *setOrder;
    return settings;
}

} // namespace tesvira
