#pragma once

#include "dbaccess/StockGroup.h"

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace tesvira {

// The group that --group names among the groups read. An argument of digits
// only is a group key; any other is a group name, matched whole under
// Turkish case rules ("kamu ilaç grubu" finds "KAMU İLAÇ GRUBU", but
// "kamu ılaç grubu" does not), the trailing blanks of the stored name
// ignored. The argument is UTF-8, as a terminal gives it; stored names are
// Windows-1254.
struct GroupNotFound {};
struct GroupAmbiguous {}; // two or more groups bear the name
using GroupMatch = std::variant<std::int32_t, GroupNotFound, GroupAmbiguous>;

GroupMatch findGroup(const std::vector<StockGroup>& groups, const std::string& utf8Argument);

// A group's name as the terminal shows it: UTF-8, trailing blanks removed.
std::string displayedName(const StockGroup& group);

// One "KEY<TAB>NAME" line per group, in the order given (the database's).
std::string groupListing(const std::vector<StockGroup>& groups);

} // namespace tesvira
