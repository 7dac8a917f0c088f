#pragma once

#include <string>

namespace tesvira::platform {

// Where the running program and its user are, as the file system names them
// (UTF-8 on a UTF-8 desktop).

// The running executable's absolute path; empty when the system cannot say.
std::string executablePath();

// POSIX: the user's home: the one HOME names, or, when HOME is unset or empty (a
// service, "env -i"), the one the user database gives this user; "/" when
// neither gives one. Windows: the user's Documents folder
// (SHGetKnownFolderPath(FOLDERID_Documents), "Belgeler" on a Turkish
// Windows), the profile's folder when the shell cannot say.
std::string userHomeFolder();

} // namespace tesvira::platform
