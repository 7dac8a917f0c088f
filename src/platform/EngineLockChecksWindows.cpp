#include "platform/EngineLockChecks.h"
#include "platform/WindowsText.h"

#include <stdlib.h>

namespace tesvira::platform {

// The Windows engine keeps its locks in shared memory of its own naming
// (Global\ or Local\ objects); there is no lock folder that a user could be
// kept out of, so the engine's own choice always stands.
bool sharedLockFolderUsable(const std::string&, const char*) { return true; }

// Never needed on Windows (sharedLockFolderUsable holds); no folder is made.
OwnLockFolder makeOwnLockFolder(std::string_view) {
    OwnLockFolder own;
    own.failure = OwnLockFolder::Failure::NotMade;
    return own;
}

// Through the C runtime, which passes it on to the process's environment
// (SetEnvironmentVariableW), so that getenv and a loaded library see it.
void setEnvironmentVariable(const char* name, const std::string& value) {
    ::_wputenv_s(windows::wideFromUtf8(name).c_str(), windows::wideFromUtf8(value).c_str());
}

} // namespace tesvira::platform
