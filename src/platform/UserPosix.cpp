/*
 * Both answers come from the effective user id, so a set-user-ID program is judged by the id it
 * acts under.
 */
#include "platform/User.h"

#include <unistd.h>

#include <pwd.h>

namespace tesvira::platform {

std::string userName() {
    if (const passwd* entry = ::getpwuid(::geteuid())) return entry->pw_name;
    return std::to_string(::geteuid());
}

bool runsAsAdministrator() noexcept { return ::geteuid() == 0; }

} // namespace tesvira::platform
