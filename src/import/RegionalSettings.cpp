/*
 * Works out in which order a date's day, month and year are read, from a setting's word or from
 * the system's date format. The format comes as a picture or as a strftime string, and each kind
 * has its own scanner; both let the first date part found decide. forList is the entry for a run:
 * it starts from the system's order, lets a setting replace it and records which of the two
 * applied.
 */
#include "import/RegionalSettings.h"

#include "platform/RegionalDateFormat.h"

#include <string>

namespace tesvira {

namespace {

using DateOrder = RegionalSettings::DateOrder;

// None lets the scan go on to the next conversion.
enum class DatePart { None, Day, Month, Year };

// The first date part a conversion writes.
DatePart describeConversion(char conversion) {
    switch (conversion) {
    case 'd':
    case 'e':
        return DatePart::Day;
    case 'm':
    case 'b':
    case 'B':
    case 'h':
    case 'D': // %m/%d/%y
        return DatePart::Month;
    case 'y':
    case 'Y':
    case 'C':
    case 'G':
    case 'g':
    case 'F': // %Y-%m-%d
        return DatePart::Year;
    default:
        return DatePart::None;
    }
}

// glibc's padding and case flags, which may stand between '%' and the conversion letter.
bool isStrftimeFlag(char c) { return c == '_' || c == '-' || c == '0' || c == '^' || c == '#'; }

// The first date part a strftime-style format writes; literal text ("%%"
// included) and conversions of no date part (weekday names, say) are passed
// over.
DatePart firstDatePart(std::string_view format) {
    // In "%A %-d.%m.%Y" the weekday gives None, then the '-' is skipped and 'd' gives Day. In
    // "%%d" the second '%' is taken as the conversion, so the 'd' after it is plain text.
    std::size_t i = 0;
    while (i < format.size()) {
        if (format[i] != '%') {
            ++i;
            continue;
        }
        ++i;
        // Flags, field width and the E / O modifiers of glibc.
        while (i < format.size() && isStrftimeFlag(format[i])) ++i;
        while (i < format.size() && format[i] >= '0' && format[i] <= '9') ++i;
        if (i < format.size() && (format[i] == 'E' || format[i] == 'O')) ++i;
        // A format that ends inside a conversion, such as a lone "%", has no letter left to read.
        if (i >= format.size()) break;
        const DatePart part = describeConversion(format[i++]);
        if (part != DatePart::None) return part;
    }
    return DatePart::None;
}

// Month and None share the default, so a format with no date part gives month-day-year, as in
// orderFromShortDateFormat.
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

} // namespace

std::optional<DateOrder> RegionalSettings::dateOrderNamed(std::string_view name) {
    if (name.size() != 3) return std::nullopt;
    std::string upper(name);
    for (char& c : upper) {
        // Plain ASCII arithmetic keeps the result independent of the process's locale.
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    if (upper == "DMY") return DateOrder::DayMonthYear;
    if (upper == "MDY") return DateOrder::MonthDayYear;
    if (upper == "YMD") return DateOrder::YearMonthDay;
    return std::nullopt;
}

DateOrder RegionalSettings::orderFromShortDateFormat(std::string_view format) {
    for (const char c : format) {
        switch (c) {
        case 'd':
        case 'D':
            return DateOrder::DayMonthYear;
        case 'y':
        case 'Y':
        // In a picture 'e' is a year, while describeConversion takes strftime's %e as the day; the
        // two scanners cannot share one table.
        case 'e':
        case 'E':
            return DateOrder::YearMonthDay;
        case 'm':
        case 'M':
            return DateOrder::MonthDayYear;
        default:
            break;
        }
    }
    return DateOrder::MonthDayYear;
}

DateOrder RegionalSettings::orderFromStrftimeFormat(std::string_view format) {
    return orderOfFirstPart(firstDatePart(format));
}

RegionalSettings RegionalSettings::fromSystemLocale() {
    const platform::RegionalDateFormat format = platform::regionalDateFormat();
    RegionalSettings settings;
    // The style has to choose the scanner: a picture has no '%', so the strftime scanner would
    // find no part in it and fall back to month-day-year.
    settings.dateOrder = format.style == platform::RegionalDateFormat::Style::Picture
                             ? orderFromShortDateFormat(format.text)
                             : orderFromStrftimeFormat(format.text);
    return settings;
}

RegionalSettings RegionalSettings::forList(std::optional<DateOrder> setOrder) {
    RegionalSettings settings = fromSystemLocale();
    if (setOrder) settings.dateOrder = *setOrder;
    // Set in both cases, because listRefusal checks the list's dates only when this is true.
    settings.dateOrderFromDesktop = !setOrder;
    return settings;
}

} // namespace tesvira
