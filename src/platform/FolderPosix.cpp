/*
 * Makes folders and lists their entries through the POSIX calls, with an existing name counted as
 * success when making one.
 */
#include "platform/Folder.h"

#include <sys/stat.h>

#include <cerrno>
#include <dirent.h>
#include <memory>

namespace tesvira::platform {

int makeFolder(const std::string& path) noexcept {
    if (::mkdir(path.c_str(), 0777) == 0 || errno == EEXIST) return 0;
    return errno;
}

std::optional<std::vector<std::string>> folderEntryNames(const std::string& folder) {
    // The closer runs on each way out, also when adding a name throws.
    const std::unique_ptr<DIR, int (*)(DIR*)> directory(::opendir(folder.c_str()), ::closedir);
    if (!directory) return std::nullopt;
    std::vector<std::string> names;
    while (const dirent* entry = ::readdir(directory.get())) names.emplace_back(entry->d_name);
    return names;
}

} // namespace tesvira::platform
