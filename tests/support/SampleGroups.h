#pragma once

#include "dbaccess/StockGroup.h"

#include <cstdint>
#include <vector>

namespace tesvira::test {

// A stock group as the database gives it: the name in Windows-1254.
StockGroup group(std::int32_t key, const char* utf8Name);

// The chooser's sample, in the list's order. IŞIK comes before İLAÇ, so a
// search that upper-cases "i" to "I" lands on the wrong group; "Vitamin" is
// stored in mixed case, so the typed text and the name must both be
// upper-cased the Turkish way.
std::vector<StockGroup> sampleGroups();

} // namespace tesvira::test
