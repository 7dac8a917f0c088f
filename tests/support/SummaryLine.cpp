/*
 * Parses a summary line strictly from left to right: one cursor steps over each key and its value
 * in a fixed order, and the first mismatch gives nothing.
 */
#include "support/SummaryLine.h"

#include <cstring>

namespace tesvira::test {

std::optional<std::vector<std::string>> summaryValues(const std::string& line) {
    static const char* const kKeys[] = {
        "added=", "known=", "blank=", "card_failed=", "price_failed=", "without_price=", "barcode_too_long=", "lines="};
    std::vector<std::string> values;
    std::size_t at = 0;
    for (const char* key : kKeys) {
        if (line.compare(at, std::strlen(key), key) != 0) return std::nullopt;
        at += std::strlen(key);
        const std::size_t end = line.find(' ', at);
        // No space after the count, or no count at all as in "added= known=3", refuses the line.
        if (end == std::string::npos || end == at) return std::nullopt;
        const std::string number = line.substr(at, end - at);
        if (number.find_first_not_of("0123456789") != std::string::npos) return std::nullopt;
        values.push_back(number);
        at = end + 1;
    }
    if (line.compare(at, 8, "journal=") != 0) return std::nullopt;
    // The path comes last and runs to the line's end, so it may hold spaces.
    values.push_back(line.substr(at + 8));
    return values;
}

} // namespace tesvira::test
