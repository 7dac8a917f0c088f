// The console stop's other program: started with a console of its own by
// PlatformWindowsTest, it installs the stop handlers and then, by the mode:
//   stop_probe c|break RESULT
//     sends its console the event named (c: Ctrl+C, break: Ctrl+Break), then
//     the other one, and writes what the stop request recorded to RESULT:
//     "NAME STATUS".
//   stop_probe finishes|hangs|c-then-session RESULT MARKER
//     a run that a stop request ends: it loads detach_probe.dll (whose
//     detach code makes the file MARKER), arms a stop deadline as the
//     command line does (its expiry action writes "deadline NAME STATUS" to
//     RESULT) and waits for the request (the test sends the hidden window
//     WM_QUERYENDSESSION and WM_ENDSESSION). finishes: it finishes its line,
//     writes "committed NAME STATUS" to RESULT a second later and ends with
//     the stop's status. hangs: it never ends by itself (a client call that
//     waits for a server that does not answer). c-then-session: Ctrl+C
//     first, then it sends its own hidden window WM_QUERYENDSESSION, and
//     hangs.
// Exit status: 0 (c|break), the stop's status (the others); 2 when Windows
// refused to send the event; 3 when none came; 4 when the handlers could not
// be installed; 5 when detach_probe.dll did not load.
#include "import/StopDeadline.h"
#include "import/StopRequest.h"

#include <chrono>
#include <cwchar>
#include <filesystem>
#include <fstream>
#include <thread>
#include <windows.h>

namespace {

using namespace tesvira;
using namespace std::chrono_literals;

bool waitForTheRequest() {
    for (int i = 0; i < 3000 && !stopRequested(); ++i) std::this_thread::sleep_for(10ms);
    return stopRequested();
}

std::string recorded() {
    const std::optional<StopSignal> stop = stopSignal();
    return stop ? stop->name + " " + std::to_string(stop->exitStatus) : std::string("none 0");
}

int consoleEvents(bool breakFirst, const wchar_t* resultPath) {
    if (!::GenerateConsoleCtrlEvent(breakFirst ? CTRL_BREAK_EVENT : CTRL_C_EVENT, 0)) return 2;
    if (!waitForTheRequest()) return 3;
    // A second request does not replace the first.
    ::GenerateConsoleCtrlEvent(breakFirst ? CTRL_C_EVENT : CTRL_BREAK_EVENT, 0);
    std::this_thread::sleep_for(200ms);
    std::ofstream(resultPath) << recorded() << '\n';
    return 0;
}

// The hidden window of this process.
struct WindowSearch {
    DWORD process;
    HWND found;
};

BOOL CALLBACK matchSessionEndWindow(HWND window, LPARAM lParam) {
    auto* search = reinterpret_cast<WindowSearch*>(lParam);
    DWORD process = 0;
    ::GetWindowThreadProcessId(window, &process);
    wchar_t name[64];
    if (process == search->process && ::GetClassNameW(window, name, 64) &&
        std::wcscmp(name, platform::kSessionEndWindowClass) == 0) {
        search->found = window;
        return FALSE;
    }
    return TRUE;
}

HWND ownSessionEndWindow() {
    WindowSearch search{::GetCurrentProcessId(), nullptr};
    ::EnumWindows(matchSessionEndWindow, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

int stoppedRun(const std::wstring& mode, const wchar_t* resultPath, const wchar_t* markerPath) {
    ::SetEnvironmentVariableW(L"TESVIRA_DETACH_MARKER", markerPath);
    wchar_t self[MAX_PATH];
    const DWORD length = ::GetModuleFileNameW(nullptr, self, MAX_PATH);
    const std::filesystem::path library =
        std::filesystem::path(std::wstring(self, length)).parent_path() / L"detach" / L"detach_probe.dll";
    if (::LoadLibraryW(library.c_str()) == nullptr) return 5;

    const std::filesystem::path result(resultPath);
    StopDeadline deadline;
    deadline.armOnStopRequest();
    const StopDeadline::ActionScope lastRow(deadline,
                                            [&result] { std::ofstream(result) << "deadline " << recorded() << '\n'; });
    if (mode == L"c-then-session") {
        if (!::GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0)) return 2;
        if (!waitForTheRequest()) return 3;
        // Ctrl+C's deadline counts; the session's end shortens it.
        std::this_thread::sleep_for(300ms);
        DWORD_PTR agreed = 0;
        ::SendMessageTimeoutW(ownSessionEndWindow(), WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF, SMTO_NORMAL, 5000,
                              &agreed);
    }
    if (!waitForTheRequest()) return 3;
    if (mode == L"finishes") {
        std::this_thread::sleep_for(1s); // the line in progress, the commit, the journal's row
        std::ofstream(result) << "committed " << recorded() << '\n';
        return stopSignal() ? stopSignal()->exitStatus : 0;
    }
    for (;;) std::this_thread::sleep_for(1h);
}

} // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 3) return 87;
    ::SetConsoleCtrlHandler(nullptr, FALSE); // Ctrl+C not ignored, whatever the parent said
    try {
        installStopSignalHandlers();
    } catch (...) {
        return 4;
    }
    const std::wstring mode = argv[1];
    if (mode == L"c" || mode == L"break") return consoleEvents(mode == L"break", argv[2]);
    if (argc != 4) return 87;
    return stoppedRun(mode, argv[2], argv[3]);
}
