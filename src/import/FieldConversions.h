#pragma once

#include "import/RegionalSettings.h"

#include <string_view>

namespace tesvira {

// Conversions of the stock list's number and date fields. Both read only the
// bytes they are given and the settings passed in, never the process locale
// (the window's toolkit switches the process to the user's locale at start,
// and a field must read the same under every locale), and neither fails: a
// text they cannot read gives 0, which the import run takes as "no value".

// A number field. Digits are kept, every ',' and '.' acts as the decimal point
// and every other byte (signs, spaces, letters, '%') is dropped; two or more
// decimal points, or nothing left, give 0. So "-5" reads as 5, "%18" as 18 and
// "1.234,56" as 0. A value too large for a double also gives 0.
double parseNumberField(std::string_view text, const RegionalSettings& settings);

// A date field as an OLE Automation day count (whole days since 30 December
// 1899; dates before it are negative), 0 when the text is not a date.
//
// The text is not trimmed: every byte that is not a digit stands for one date
// separator. Accepted are two or three groups of digits separated by single
// separators, with one more separator allowed after a third group. A group
// takes digits while its value is still below 1000, so it holds at most four
// digits after its leading zeros; a digit left over spoils the text. The
// groups are read in the order of settings.dateOrder; two groups are day and
// month (month then day when the year comes first) of currentYear. A year
// written with one or two characters falls in the hundred years starting at
// currentYear - 50; one written with three or more is taken as written, so
// "1.2.008" is 1 February of the year 8. Year 1..9999 and a real calendar day
// are required.
double parseDateField(std::string_view text, const RegionalSettings& settings, int currentYear);

// The current year of the local clock, for the import run to pass to
// parseDateField.
int currentYear();

// OLE Automation day count of a proleptic Gregorian calendar day; no checks.
long long oleDayCount(int year, int month, int day);

} // namespace tesvira
