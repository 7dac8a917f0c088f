/*
 * Resolves a command line argument to a stock group's key and lists the groups as text. The search
 * and the listing both take names from displayedName, so a name copied from the listing matches
 * its group.
 */
#include "cli/GroupArgument.h"

#include "app/TurkishCase.h"
#include "dbaccess/Cp1254.h"

#include <algorithm>
#include <charconv>

namespace tesvira {

std::string displayedName(const StockGroup& group) {
    std::string name = utf8FromCp1254(group.name);
    while (!name.empty() && name.back() == ' ') name.pop_back();
    return name;
}

GroupMatch findGroup(const std::vector<StockGroup>& groups, const std::string& utf8Argument) {
    const bool digitsOnly = !utf8Argument.empty() && std::all_of(utf8Argument.begin(), utf8Argument.end(),
                                                                 [](char c) { return c >= '0' && c <= '9'; });
    // Digits never fall back to names: a group named "2024" is found only by its key.
    if (digitsOnly) {
        std::int32_t key = 0;
        const char* end = utf8Argument.data() + utf8Argument.size();
        const auto result = std::from_chars(utf8Argument.data(), end, key);
        // A number too large for the key type, such as 3000000000, matches nothing instead of
        // wrapping to another key. Leading zeros are harmless: "007" finds key 7.
        if (result.ec != std::errc() || result.ptr != end) return GroupNotFound{};
        for (const StockGroup& group : groups) {
            if (group.key == key) return key;
        }
        return GroupNotFound{};
    }
    const std::string wanted = turkishUpper(utf8Argument);
    GroupMatch match = GroupNotFound{};
    for (const StockGroup& group : groups) {
        if (turkishUpper(displayedName(group)) != wanted) continue;
        // A second group with the same name ends the search, so neither is picked by its place in
        // the list.
        if (!std::holds_alternative<GroupNotFound>(match)) return GroupAmbiguous{};
        match = group.key;
    }
    return match;
}

std::string groupListing(const std::vector<StockGroup>& groups) {
    std::string listing;
    for (const StockGroup& group : groups) {
        listing += std::to_string(group.key);
        listing += '\t';
        listing += displayedName(group);
        listing += '\n';
    }
    return listing;
}

} // namespace tesvira
