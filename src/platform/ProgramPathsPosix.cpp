#include "platform/ProgramPaths.h"

#include <unistd.h>

#include <cstdlib>
#include <pwd.h>

namespace tesvira::platform {

std::string executablePath() {
    std::string path(256, '\0');
    for (;;) {
        const ssize_t length = ::readlink("/proc/self/exe", path.data(), path.size());
        if (length < 0) return {};
        if (static_cast<std::size_t>(length) < path.size()) {
            path.resize(static_cast<std::size_t>(length));
            return path;
        }
        path.resize(path.size() * 2);
    }
}

std::string userHomeFolder() {
    if (const char* home = std::getenv("HOME"); home && *home) return home;
    // A service, or "env -i": the user's home in the user database, never
    // the root folder.
    if (const passwd* entry = ::getpwuid(::geteuid()); entry && entry->pw_dir && *entry->pw_dir) {
        return entry->pw_dir;
    }
    return "/";
}

} // namespace tesvira::platform
