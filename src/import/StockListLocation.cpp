/*
 * Locates the stock list in a folder by trying the exact name first and scanning the directory
 * only when that fails. An exact match returns at once, so other spellings beside it never make
 * the result ambiguous. The result carries either a path with its file name, or the competing
 * names, or nothing.
 */
#include "import/StockListLocation.h"

#include "import/StockListFile.h"

#include <algorithm>
#include <cstring>
#include <dirent.h>
#include <memory>

namespace tesvira {
namespace {

char asciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool sameLettersInAnyAsciiCase(const char* name, const char* wanted) {
    for (; *name && *wanted; ++name, ++wanted) {
        if (asciiLower(*name) != asciiLower(*wanted)) return false;
    }
    // Equal only if both strings ended together; a name that merely begins with the other fails
    // here.
    return *name == *wanted;
}

std::string joined(const std::string& folder, const std::string& name) {
    if (folder.empty()) return name;
    return folder.back() == '/' ? folder + name : folder + '/' + name;
}

} // namespace

StockListLocation locateStockList(const std::string& folder) {
    StockListLocation location;
    const std::string exact = joined(folder, StockListLocation::kName);
    if (stockListExists(exact)) {
        location.path = exact;
        location.fileName = StockListLocation::kName;
        return location;
    }
    // An empty folder means the current directory, matching the bare name joined() gives for it.
    const std::unique_ptr<DIR, int (*)(DIR*)> directory(::opendir(folder.empty() ? "." : folder.c_str()), ::closedir);
    if (!directory) return location;
    std::vector<std::string> names;
    while (const dirent* entry = ::readdir(directory.get())) {
        if (!sameLettersInAnyAsciiCase(entry->d_name, StockListLocation::kName)) continue;
        if (stockListExists(joined(folder, entry->d_name))) names.emplace_back(entry->d_name);
    }
    if (names.size() == 1) {
        location.fileName = names.front();
        location.path = joined(folder, location.fileName);
    } else if (names.size() > 1) {
        // readdir promises no order, so sorting keeps the reported names stable.
        std::sort(names.begin(), names.end());
        location.ambiguous = std::move(names);
    }
    return location;
}

} // namespace tesvira
