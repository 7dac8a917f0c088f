#pragma once

#include <string>
#include <vector>

namespace tesvira {

// Where the list is in a folder. It is named KAMUSTOK.TXT; a list copied from
// a Windows PC or a USB stick often arrives as "KAMUSTOK.txt" or
// "Kamustok.txt", which Windows finds whatever the case. So: the file of the
// exact name when there is one; else the one file whose name is the same
// letters in any case (ASCII case only: under a Turkish locale "i" would turn
// into "İ"); several such files and none exact, or none at all: no list.
// Only regular files count (symbolic links followed). Where the folder
// ignores the case of names (Windows), the exact name opens the file of any
// case: fileName is then the name the folder has for it.
struct StockListLocation {
    static constexpr const char* kName = "KAMUSTOK.TXT";

    std::string path;                   // the list's path; empty when none was decided
    std::string fileName;               // its name as the folder has it
    std::vector<std::string> ambiguous; // the names when several and none exact, sorted

    bool found() const noexcept { return !path.empty(); }
    bool exactName() const noexcept { return fileName == kName; }
};

StockListLocation locateStockList(const std::string& folder);

} // namespace tesvira
