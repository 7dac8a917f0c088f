// A Tesvira program as the installer sees it, for the installer's test.
//   running_holder READY RELEASE
//     holds the running marker (platform/RunningMarker.h), writes the file
//     READY once it does, and keeps holding it until the file RELEASE
//     appears (at most a minute, so that a test that dies leaves nothing
//     behind for long). Exit status 0; 3 when the marker could not be made.
//   running_holder --held
//     looks for the marker as the installer does (OpenMutexW): exit status
//     0 when a program holds it, 1 when none does.
#include "platform/RunningMarker.h"

#include <chrono>
#include <cwchar>
#include <filesystem>
#include <fstream>
#include <thread>
#include <windows.h>

int wmain(int argc, wchar_t** argv) {
    using tesvira::platform::kRunningMarkerName;
    if (argc == 2 && std::wcscmp(argv[1], L"--held") == 0) {
        const HANDLE marker = ::OpenMutexW(SYNCHRONIZE, FALSE, kRunningMarkerName);
        if (!marker) return 1;
        ::CloseHandle(marker);
        return 0;
    }
    if (argc != 3) return 87;
    const tesvira::platform::RunningMarker running;
    if (!running.held()) return 3;
    std::ofstream(std::filesystem::path(argv[1])) << "held\n";
    const std::filesystem::path release(argv[2]);
    for (int i = 0; i < 600 && !std::filesystem::exists(release); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return 0;
}
