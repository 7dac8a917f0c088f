// Stops one program as Windows does: starts it (its standard streams are
// this one's) and waits for its hidden window (platform/StopSignals.h: its
// stop handlers are installed by then). logoff: sends the window
// WM_QUERYENDSESSION and then WM_ENDSESSION, and writes to RESULT
//   "agreed=A held=H status=S"
// A: 1 when the program agreed to the session's end; H: 1 when WM_ENDSESSION
// did not return before the program ended (its handler held it to the end);
// S: the program's exit status. ctrl-c: the program has a console of its own,
// which this one joins to press Ctrl+C there, and writes "status=S".
//   session_ender logoff|ctrl-c RESULT PROGRAM [ARGS...]
// Exit status 0; 2 when the program did not start; 3 when it made no hidden
// window within 30 s; 4 when its console could not be joined.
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
    if (argc < 4) return 87;
    const bool ctrlC = std::wcscmp(argv[1], L"ctrl-c") == 0;
    const wchar_t* resultPath = argv[2];
    std::wstring commandLine = quoted(argv[3]);
    for (int i = 4; i < argc; ++i) commandLine += L" " + quoted(argv[i]);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    if (ctrlC) {
        // A console of its own, its output still going to this one's files.
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdInput = ::GetStdHandle(STD_INPUT_HANDLE);
        startup.hStdOutput = ::GetStdHandle(STD_OUTPUT_HANDLE);
        startup.hStdError = ::GetStdHandle(STD_ERROR_HANDLE);
        for (const HANDLE handle : {startup.hStdInput, startup.hStdOutput, startup.hStdError})
            ::SetHandleInformation(handle, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
    }
    PROCESS_INFORMATION process{};
    if (!::CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, TRUE, ctrlC ? CREATE_NEW_CONSOLE : 0, nullptr,
                          nullptr, &startup, &process))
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
    if (ctrlC) {
        ::FreeConsole();
        if (!::AttachConsole(process.dwProcessId)) {
            ::TerminateProcess(process.hProcess, 1);
            return 4;
        }
        ::SetConsoleCtrlHandler(nullptr, TRUE); // this one goes on
        ::GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0);
        ::WaitForSingleObject(process.hProcess, 30000);
        DWORD status = 0;
        ::GetExitCodeProcess(process.hProcess, &status);
        ::CloseHandle(process.hProcess);
        std::ofstream(resultPath, std::ios::binary) << "status=" << status << '\n';
        return 0;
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
    std::ofstream(resultPath, std::ios::binary)
        << "agreed=" << (agreed == TRUE ? 1 : 0) << " held=" << (held ? 1 : 0) << " status=" << status << '\n';
    return 0;
}
