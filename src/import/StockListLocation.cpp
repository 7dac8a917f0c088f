/*
 * Finds the stock list in a folder by trying its exact name first and then comparing the folder's
 * entries without regard to ASCII case. The outcome is in the result: a path when one file was
 * settled on, the candidates' names when there were several, and neither when there was none.
 */
#include "import/StockListLocation.h"

#include "import/StockListFile.h"
#include "platform/Folder.h"

#include <algorithm>
#include <filesystem>
#include <optional>

namespace tesvira {
namespace {

char asciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool sameLettersInAnyAsciiCase(const std::string& name, std::string_view wanted) {
    if (name.size() != wanted.size()) return false;
    for (std::size_t i = 0; i < name.size(); ++i) {
        if (asciiLower(name[i]) != asciiLower(wanted[i])) return false;
    }
    return true;
}

// Joined with the system's separator (on Windows '\\', which ends a folder's
// name there as '/' does).
std::string joined(const std::string& folder, const std::string& name) {
    if (folder.empty()) return name;
    constexpr char separator = static_cast<char>(std::filesystem::path::preferred_separator);
    // "data" and "data/" both give "data/KAMUSTOK.TXT" on Linux.
    return folder.back() == '/' || folder.back() == separator ? folder + name : folder + separator + name;
}

} // namespace

StockListLocation locateStockList(const std::string& folder) {
    StockListLocation location;
    const std::string exact = joined(folder, StockListLocation::kName);
    // An empty folder means the current one: joined() then gives the bare name, but listing needs
    // ".".
    const std::optional<std::vector<std::string>> entries = platform::folderEntryNames(folder.empty() ? "." : folder);
    if (stockListExists(exact)) {
        location.path = exact;
        location.fileName = StockListLocation::kName;
        // A folder that ignores the case of names (Windows') opens the exact
        // name for a file named otherwise: the file's own name is told.
        if (entries && std::find(entries->begin(), entries->end(), location.fileName) == entries->end()) {
            for (const std::string& entry : *entries) {
                if (sameLettersInAnyAsciiCase(entry, StockListLocation::kName)) location.fileName = entry;
            }
        }
        return location;
    }
    // A folder that cannot be listed may still open the exact name, so this comes only after that
    // attempt.
    if (!entries) return location;
    std::vector<std::string> names;
    for (const std::string& entry : *entries) {
        if (!sameLettersInAnyAsciiCase(entry, StockListLocation::kName)) continue;
        // A directory named "kamustok.txt" is left out here, so it does not make a single file
        // beside it ambiguous.
        if (stockListExists(joined(folder, entry))) names.push_back(entry);
    }
    if (names.size() == 1) {
        location.fileName = names.front();
        location.path = joined(folder, location.fileName);
    } else if (names.size() > 1) {
        std::sort(names.begin(), names.end());
        // path stays empty, so found() is false.
        location.ambiguous = std::move(names);
    }
    return location;
}

} // namespace tesvira
