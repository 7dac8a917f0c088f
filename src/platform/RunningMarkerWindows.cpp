#include "platform/RunningMarker.h"

#include <windows.h>

namespace tesvira::platform {

// Not owned (bInitialOwner FALSE): the mutex only has to exist, and it does
// while any process holds a handle to it, so the window and the console
// program each hold one; a second CreateMutexW opens the existing mutex.
// Default security: the same user's installer may open it.
RunningMarker::RunningMarker() noexcept : handle_(::CreateMutexW(nullptr, FALSE, kRunningMarkerName)) {}

RunningMarker::~RunningMarker() {
    if (handle_) ::CloseHandle(static_cast<HANDLE>(handle_));
}

} // namespace tesvira::platform
