#pragma once

namespace tesvira::platform {

// While an object of this class lives, the system can tell that a Tesvira
// program runs for this user. On Windows it holds the named mutex
// kRunningMarkerName (in this session's Local\ namespace) from construction
// to destruction; every Tesvira program holds it while it runs, both may at
// once, and the installer and the uninstaller look for it (OpenMutexW) to
// refuse replacing or removing the programs under a running one. Windows
// closes the handle when the process ends, however it ends. Nothing on
// POSIX, where a package manager replaces files under a running program
// without harm.
class RunningMarker {
public:
    RunningMarker() noexcept;
    ~RunningMarker();
    RunningMarker(const RunningMarker&) = delete;
    RunningMarker& operator=(const RunningMarker&) = delete;

    // Whether the marker is held (always false on POSIX, and on Windows when
    // the mutex could not be made).
    bool held() const noexcept { return handle_ != nullptr; }

private:
    void* handle_ = nullptr;
};

// The mutex's name, as packaging/windows/tesvira.nsi names it too.
inline constexpr const wchar_t* kRunningMarkerName = L"Local\\Tesvira-Calisiyor";

} // namespace tesvira::platform
