// Ends the session for one program, as Windows does at log-off: starts the
// program (its standard streams are this one's), waits for its hidden
// window (platform/StopSignals.h), sends it WM_QUERYENDSESSION and then
// WM_ENDSESSION, and writes to RESULT what came of it:
//   "agreed=A held=H status=S"
// A: 1 when the program agreed to the session's end; H: 1 when WM_ENDSESSION
// did not return before the program ended (its handler held it to the end);
// S: the program's exit status.
//   session_ender RESULT PROGRAM [ARGS...]
// Exit status 0; 2 when the program did not start; 3 when it made no hidden
// window within 30 s.
#include "platform/StopSignals.h"

#include <chrono>
#include <cwchar>
#include <fstream>
#include <string>
#include <thread>
#include <windows.h>

namespace {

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
        std::wcscmp(name, tesvira::platform::kSessionEndWindowClass) == 0) {
        search->found = window;
        return FALSE;
    }
    return TRUE;
}

std::wstring quoted(const wchar_t* argument) { return L"\"" + std::wstring(argument) + L"\""; }

} // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 3) return 87;
    std::wstring commandLine = quoted(argv[2]);
    for (int i = 3; i < argc; ++i) commandLine += L" " + quoted(argv[i]);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!::CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                          &process))
        return 2;
    ::CloseHandle(process.hThread);
    WindowSearch search{process.dwProcessId, nullptr};
    for (int i = 0; i < 3000 && search.found == nullptr; ++i) {
        ::EnumWindows(matchSessionEndWindow, reinterpret_cast<LPARAM>(&search));
        if (search.found == nullptr) {
            if (::WaitForSingleObject(process.hProcess, 10) == WAIT_OBJECT_0) break;
        }
    }
    if (search.found == nullptr) {
        ::TerminateProcess(process.hProcess, 1);
        return 3;
    }
    DWORD_PTR agreed = 0;
    ::SendMessageTimeoutW(search.found, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF, SMTO_NORMAL, 5000, &agreed);
    DWORD_PTR ignored = 0;
    ::SendMessageTimeoutW(search.found, WM_ENDSESSION, TRUE, ENDSESSION_LOGOFF, SMTO_NORMAL, 20000, &ignored);
    // Once WM_ENDSESSION returns, Windows may end the program at any moment:
    // it must have ended by then (a moment for its process to be signalled).
    const bool held = ::WaitForSingleObject(process.hProcess, 200) == WAIT_OBJECT_0;
    ::WaitForSingleObject(process.hProcess, 30000);
    DWORD status = 0;
    ::GetExitCodeProcess(process.hProcess, &status);
    ::CloseHandle(process.hProcess);
    std::ofstream(argv[1], std::ios::binary) << "agreed=" << (agreed == TRUE ? 1 : 0) << " held=" << (held ? 1 : 0)
                           << " status=" << status << '\n';
    return 0;
}
