/*
 * Builds stock groups from UTF-8 literals, converting the names to Windows-1254; the sample's keys
 * rise in tens, from 10 to 70.
 */
#include "support/SampleGroups.h"

#include "dbaccess/Cp1254.h"

namespace tesvira::test {

StockGroup group(std::int32_t key, const char* utf8Name) {
    StockGroup row;
    row.key = key;
    row.name = cp1254FromUtf8(utf8Name);
    return row;
}

std::vector<StockGroup> sampleGroups() {
    return {group(10, "ALFA"),    group(20, "ALTIN"), group(30, "IŞIK"),   group(40, "İLAÇ"),
            group(50, "İNHALER"), group(60, "ŞURUP"), group(70, "Vitamin")};
}

} // namespace tesvira::test
