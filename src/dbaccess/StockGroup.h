#pragma once

#include <cstdint>
#include <string>

namespace tesvira {

// One stock group as the group list reads it: the key that new cards take and
// the name the chooser shows. The list's other columns are fetched and never
// read.
struct StockGroup {
    std::int32_t key = 0; // KAYNO
    std::string name;     // ADI, Windows-1254
};

} // namespace tesvira
