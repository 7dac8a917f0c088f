#pragma once

#include "import/RegionalSettings.h"
#include "import/StockListFile.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tesvira {

// The checks the import run makes of its list before any work, once the list
// is open, and the texts it shows for them. A list refused here leaves
// everything as it was: nothing read into the database, no journal.

// What one read of a list's data lines (the two header lines skipped) tells
// the checks.
struct ListSurvey {
    using DateOrder = RegionalSettings::DateOrder;

    std::int64_t filledLines = 0; // data lines with a byte above 32
    std::int64_t overflowing = 0; // of them, those whose barcode runs past its 13 columns
    // The price dates of the other lines with a barcode, when they were
    // surveyed: those that read as a date in the settings' order and in no
    // other, and, for each order (by its value), those that read in that
    // order but not in the settings' one.
    std::int64_t onlyInSetOrder = 0;
    std::array<std::int64_t, 3> notInSetOrder{};

    // More than half of the filled lines overflow: the list is not in the
    // columns it should be.
    bool mostlyOverflowing() const noexcept { return overflowing * 2 > filledLines; }
    // The order the list's dates seem written in, when it is not the
    // settings' one: some date reads only in another order and none only in
    // the settings' one. The order most of them read in (day first on a tie).
    std::optional<DateOrder> otherDateOrder() const noexcept;
};

// Reads the open list from its first line to its end or its Ctrl-Z and gives
// it back rewound; the dates are surveyed when withDates. Throws IoError.
ListSurvey surveyList(StockListFile& list, const RegionalSettings& settings, int currentYear, bool withDates);

// The run's refusal of the open list, when there is one: a list saved as
// UTF-16; a list whose filled lines mostly overflow; when the settings' order
// is the desktop's, dates that read only in another order. The survey's read
// is made only when the list is not UTF-16. Throws IoError.
std::optional<std::string> listRefusal(StockListFile& list, const RegionalSettings& settings, int currentYear);

// The refusal of a list that open() could not open: the system's line, then
// why on a second line.
std::string openRefusal(const StockListFile& list);

// The "Dikkat" text of a run that left lines with an overflowing barcode
// unwritten: how many, and the numbers of the first of them (firstLines, at
// most kOverflowLinesNamed are named).
constexpr std::size_t kOverflowLinesNamed = 10;
std::string overflowNotice(std::int64_t count, const std::vector<std::int64_t>& firstLines);

} // namespace tesvira
