/*
 * Turns the rules for converted fields into checks that abort the process, so that a fuzzer keeps
 * the input that broke one. Number and date texts are tried under each of the three date orders.
 * checkRecord looks at the shape of a cut record first, then sends its texts through the same two
 * checks. Nothing is returned: coming back means that the input passed.
 */
#pragma once

#include "import/FieldConversions.h"
#include "import/StockListRecord.h"

#include <cmath>
#include <cstdlib>
#include <string_view>

namespace tesvira::fuzz {

inline const RegionalSettings kSettings[] = {
    {RegionalSettings::DateOrder::DayMonthYear},
    {RegionalSettings::DateOrder::MonthDayYear},
    {RegionalSettings::DateOrder::YearMonthDay},
};

inline void checkNumber(std::string_view text) {
    for (const auto& settings : kSettings) {
        const double value = parseNumberField(text, settings);
        if (!std::isfinite(value) || value < 0) std::abort();
    }
}

// A date is 0 or the day count of a real day between 1 January 1 and
// 31 December 9999, with no time of day.
inline void checkDate(std::string_view text, int currentYear) {
    static const double first = static_cast<double>(oleDayCount(1, 1, 1));
    static const double last = static_cast<double>(oleDayCount(9999, 12, 31));
    for (const auto& settings : kSettings) {
        const double date = parseDateField(text, settings, currentYear);
        if (date == 0) continue;
        if (!std::isfinite(date) || date != std::floor(date) || date < first || date > last) std::abort();
    }
}

inline void checkRecord(const StockListRecord& record) {
    for (std::string_view trimmed : {std::string_view(record.barcode), std::string_view(record.name)}) {
        // Without the casts a letter byte above 127 would be negative where char is signed, and
        // would count as a blank.
        if (!trimmed.empty() &&
            (static_cast<unsigned char>(trimmed.front()) <= 32 || static_cast<unsigned char>(trimmed.back()) <= 32)) {
            std::abort();
        }
    }
    if (record.barcode.size() > 13 || record.name.size() > 50 || record.profitRate.size() > 10 ||
        record.vatRate.size() > 3 || record.priceDate.size() > 10 || record.price.size() > 10) {
        std::abort();
    }
    checkNumber(record.profitRate);
    checkNumber(record.vatRate);
    checkNumber(record.price);
    // A fixed current year gives a record the same verdict whenever it is run.
    checkDate(record.priceDate, 2026);
}

} // namespace tesvira::fuzz
