#pragma once

#include "platform/SharedLibrary.h"

#include <string>
#include <vector>

namespace tesvira {

// The Firebird client library file as loaded, and the path it was loaded by.
struct LoadedClientLibrary {
    platform::LibraryHandle handle;
    std::string path;
};

// Loads the first of the candidates (UTF-8 paths or names, in order: the one
// the settings name, or platform::defaultClientLibraries()) that loads.
// Throws SystemError when none does: for one candidate its name and the
// loader's reason, for several each tried with its reason; either way, when
// a file of the other width was among them, a line saying that plainly, and
// how to install a client.
LoadedClientLibrary loadClientLibrary(const std::vector<std::string>& candidates);

// The line that tells the user how to get a client library of the minimum
// version (Firebird 3.0 from Debian on Linux; Firebird 2.5 or later on
// Windows) or to name its file in tesvira.ini.
std::string clientLibraryInstallHint();

} // namespace tesvira
