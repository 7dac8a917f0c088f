#pragma once

#include <string>
#include <string_view>

namespace tesvira::platform {

// The system's side of the choice of the embedded engine's lock folder
// (dbaccess/EngineLockFolder.h decides; this checks and makes folders). On
// Windows the engine's locks are named shared memory, no folder: the shared
// one always counts as usable and no folder of one's own is made.

// The engine can use the shared lock folder: this user may enter it, make
// files in it and open its init file (fb_init); or, where there is no such
// folder yet, the engine would make one for the group, which this user is in.
bool sharedLockFolderUsable(const std::string& folder, const char* group);

// The user's own lock folder: name in his runtime folder (XDG_RUNTIME_DIR)
// when he has one, else in /tmp as name-<user id>; made when missing, for him
// alone.
struct OwnLockFolder {
    enum class Failure {
        None,
        NotMade,     // it could not be made
        NotOwned,    // another user's, or no folder (a link, say)
        ModeNotFixed // others may use it and that could not be mended
    };
    std::string path;
    Failure failure = Failure::None;
};
OwnLockFolder makeOwnLockFolder(std::string_view name);

// Sets the process's environment variable (replacing a value it has).
void setEnvironmentVariable(const char* name, const std::string& value);

} // namespace tesvira::platform
