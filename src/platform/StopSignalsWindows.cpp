#include "platform/StopSignals.h"

#include <atomic>
#include <iterator>
#include <mutex>
#include <windows.h>

namespace tesvira::platform {
namespace {

// Log-off and shutdown as the hidden window hears of them (no console event).
constexpr DWORD kSessionEnd = 0xFFFFFFFF;

// The name of each request and the exit status of a program that it
// stopped: the status a Linux shell reports for the signal of the same
// meaning, so that scripts read one status on both systems. Ctrl+C: SIGINT,
// 130; Ctrl+Break: SIGQUIT (the terminal's own break key, Ctrl+\), 131; the
// console closed: SIGHUP, 129; log-off and shutdown: SIGTERM (the session
// ends), 143. The last ones Windows follows by ending the process about 5 s
// later.
struct StopMeaning {
    DWORD event;
    const char* name;
    int exitStatus;
    bool systemEndsProgram;
};
constexpr StopMeaning kStops[] = {
    {CTRL_C_EVENT, "CTRL_C_EVENT", 130, false},
    {CTRL_BREAK_EVENT, "CTRL_BREAK_EVENT", 131, false},
    {CTRL_CLOSE_EVENT, "CTRL_CLOSE_EVENT", 129, true},
    {CTRL_LOGOFF_EVENT, "CTRL_LOGOFF_EVENT", 143, true},
    {CTRL_SHUTDOWN_EVENT, "CTRL_SHUTDOWN_EVENT", 143, true},
    {kSessionEnd, "WM_QUERYENDSESSION", 143, true},
};

// The first request, recorded by the console handler (which Windows runs on
// a thread of its own) or the hidden window's thread as its index in kStops
// + 1, 0 for none; and whether any request so far is one the system follows
// by ending the process.
std::atomic<int> firstStop{0};
std::atomic<bool> endingSoon{false};
static_assert(std::atomic<int>::is_always_lock_free, "the stop event is recorded by a console handler");
static_assert(std::atomic<bool>::is_always_lock_free, "the stop event is recorded by a console handler");

int indexOf(DWORD event) {
    for (std::size_t i = 0; i < std::size(kStops); ++i) {
        if (kStops[i].event == event) return static_cast<int>(i);
    }
    return -1;
}

StopSignal meaningOf(int index) {
    const StopMeaning& meaning = kStops[index];
    return StopSignal{meaning.name, meaning.exitStatus, meaning.systemEndsProgram};
}

void record(int index) {
    if (kStops[index].systemEndsProgram) endingSoon.store(true);
    int none = 0;
    firstStop.compare_exchange_strong(none, index + 1);
}

// Windows ends the process once the handler of such a request returns: it
// holds the process here, so that the program's own thread finishes its
// line, commits and writes its journal row and summary meanwhile, and the
// program's end ends this thread too. Bounded: should the program not end,
// the stop deadline (kLimitBeforeTheSystemEnds) ends it first.
void holdForTheProgramsEnd() { ::Sleep(static_cast<DWORD>(kHoldBeforeTheSystemEnds.count())); }

BOOL WINAPI recordConsoleEvent(DWORD event) {
    const int index = indexOf(event);
    if (index < 0 || event == kSessionEnd) return FALSE;
    record(index);
    if (kStops[index].systemEndsProgram) holdForTheProgramsEnd();
    return TRUE; // Ctrl+C and Ctrl+Break: the program goes on to its end
}

// The hidden window: top-level, since a message-only window hears no
// broadcast. Agreeing to the session's end, it asks the program to stop;
// at the end itself it holds the process as the console handler does.
LRESULT CALLBACK sessionEndWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_QUERYENDSESSION:
        record(indexOf(kSessionEnd));
        return TRUE;
    case WM_ENDSESSION:
        if (wParam) {
            record(indexOf(kSessionEnd));
            holdForTheProgramsEnd();
        }
        return 0;
    default:
        return ::DefWindowProcW(window, message, wParam, lParam);
    }
}

DWORD WINAPI runSessionEndWindow(LPVOID created) {
    const HINSTANCE instance = ::GetModuleHandleW(nullptr);
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = sessionEndWindowProc;
    windowClass.hInstance = instance;
    windowClass.lpszClassName = kSessionEndWindowClass;
    const HWND window = ::RegisterClassExW(&windowClass)
                            ? ::CreateWindowExW(0, kSessionEndWindowClass, L"Tesvira", WS_POPUP, 0, 0, 0, 0, nullptr,
                                                nullptr, instance, nullptr)
                            : nullptr;
    ::SetEvent(static_cast<HANDLE>(created));
    if (window == nullptr) return 1;
    MSG message;
    while (::GetMessageW(&message, nullptr, 0, 0) > 0) {
        ::TranslateMessage(&message);
        ::DispatchMessageW(&message);
    }
    return 0;
}

// Once per process. Without the window (no desktop to make it on) the
// program runs all the same; log-off then ends it as it would any program.
void startSessionEndWindow() {
    static std::once_flag started;
    std::call_once(started, [] {
        const HANDLE created = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
        if (created == nullptr) return;
        const HANDLE thread = ::CreateThread(nullptr, 0, runSessionEndWindow, created, 0, nullptr);
        if (thread != nullptr) {
            ::WaitForSingleObject(created, 5000);
            ::CloseHandle(thread);
        }
        ::CloseHandle(created);
    });
}

} // namespace

bool installStopSignalHandlers(std::string& refused) {
    if (!::SetConsoleCtrlHandler(recordConsoleEvent, TRUE)) {
        refused = std::to_string(::GetLastError());
        return false;
    }
    startSessionEndWindow();
    return true;
}

bool stopSignalArrived() noexcept { return firstStop.load() != 0; }

std::optional<StopSignal> firstStopSignal() {
    const int recorded = firstStop.load();
    if (recorded == 0) return std::nullopt;
    return meaningOf(recorded - 1);
}

bool systemEndsProgramSoon() noexcept { return endingSoon.load(); }

void clearStopSignal() noexcept {
    firstStop.store(0);
    endingSoon.store(false);
}

void endProcessNow(int status) noexcept {
    ::TerminateProcess(::GetCurrentProcess(), static_cast<UINT>(status));
    ::ExitProcess(static_cast<UINT>(status)); // only should Windows refuse the first
}

std::optional<StopSignal> stopSignalOfConsoleEvent(unsigned long event) {
    const int index = indexOf(event);
    if (index < 0 || event == kSessionEnd) return std::nullopt;
    return meaningOf(index);
}

StopSignal stopSignalOfSessionEnd() { return meaningOf(indexOf(kSessionEnd)); }

} // namespace tesvira::platform
