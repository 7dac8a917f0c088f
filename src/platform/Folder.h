#pragma once

#include <optional>
#include <string>
#include <vector>

namespace tesvira::platform {

// Makes the folder (UTF-8 path), open to all as the user's file mode
// creation mask allows; 0 when it is made or was there already, else the
// system's error code.
int makeFolder(const std::string& path) noexcept;

// The names of the entries of the folder ("." and ".." included where the
// system lists them), in the system's order; nothing when it cannot be read.
std::optional<std::vector<std::string>> folderEntryNames(const std::string& folder);

} // namespace tesvira::platform
