#pragma once

#include <string>

namespace tesvira::platform {

// The name of the user this process runs as (its effective user); his
// number as text when the system has no name for him.
std::string userName();

// True when the process runs as the system's administrator (root on POSIX;
// on Windows a member of Administrators whose token is elevated).
bool runsAsAdministrator() noexcept;

} // namespace tesvira::platform
