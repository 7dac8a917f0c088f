#pragma once

#include <string>

namespace tesvira::platform {

// The name of the user this process runs as (its effective user); his
// number as text when the system has no name for him.
std::string userName();

// True when the process runs as the system's administrator (root on POSIX).
bool runsAsAdministrator() noexcept;

} // namespace tesvira::platform
