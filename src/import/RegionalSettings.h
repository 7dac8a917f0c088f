#pragma once

#include <optional>
#include <string_view>

namespace tesvira {

// The user's regional settings that the field conversions of the stock list
// depend on: the order of a date's parts (the fields' separators are read the
// same under every setting). A plain value: the window reads it from the
// system once per run and hands it to the conversions, so tests can fix it.
struct RegionalSettings {
    // Order of day, month and year in a date written with three groups.
    enum class DateOrder { DayMonthYear, MonthDayYear, YearMonthDay };

    DateOrder dateOrder = DateOrder::DayMonthYear;
    // The order is the desktop's, not one a setting gave: the run then checks
    // that the list's dates do not read only in another order.
    bool dateOrderFromDesktop = false;

    // Order named by a setting: "DMY", "MDY" or "YMD", in either case;
    // nothing for any other text.
    static std::optional<DateOrder> dateOrderNamed(std::string_view name);

    // Order from a Windows-style short date format ("dd.MM.yyyy"): the first of
    // the letters d, m and y (or e, the era year), in either case, decides.
    // d first: day-month-year; y or e first: year-month-day; otherwise
    // (m first, or none of them) month-day-year.
    static DateOrder orderFromShortDateFormat(std::string_view format);

    // Order from a strftime-style date format as the C library describes a
    // locale ("%d.%m.%Y", "%D", "%F"). Here %e is the day of the month, and
    // weekday names and literal text take no part.
    static DateOrder orderFromStrftimeFormat(std::string_view format);

    // The process's regional settings: the order of LC_TIME's date format, as
    // the environment (LC_ALL, LC_TIME, LANG) names it. When the environment
    // names a locale that is not installed, for any category, the locale
    // currently set in the process is used instead.
    static RegionalSettings fromSystemLocale();
    // The process's regional settings for the list's fields, the order of
    // its dates given by a setting when there is one (dateOrderFromDesktop
    // when there is none).
    static RegionalSettings forList(std::optional<DateOrder> setOrder);
};

} // namespace tesvira
