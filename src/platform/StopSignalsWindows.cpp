#include "platform/StopSignals.h"

#include <atomic>
#include <windows.h>

namespace tesvira::platform {
namespace {

// The console's control events, recorded by the handler (which Windows runs
// on a thread of its own) as the event's number + 1, 0 for none.
std::atomic<int> firstEvent{0};
static_assert(std::atomic<int>::is_always_lock_free, "the stop event is recorded by a console handler");

// The name of each event and the exit status of a program that it stopped:
// the status a Linux shell reports for the signal of the same meaning, so
// that scripts read one status on both systems. Ctrl+C: SIGINT, 130;
// Ctrl+Break: SIGQUIT (the terminal's own break key, Ctrl+\), 131; the
// console closed: SIGHUP, 129; log-off and shutdown: SIGTERM (the session
// ends), 143.
struct EventMeaning {
    DWORD event;
    const char* name;
    int exitStatus;
};
constexpr EventMeaning kEvents[] = {
    {CTRL_C_EVENT, "CTRL_C_EVENT", 130},
    {CTRL_BREAK_EVENT, "CTRL_BREAK_EVENT", 131},
    {CTRL_CLOSE_EVENT, "CTRL_CLOSE_EVENT", 129},
    {CTRL_LOGOFF_EVENT, "CTRL_LOGOFF_EVENT", 143},
    {CTRL_SHUTDOWN_EVENT, "CTRL_SHUTDOWN_EVENT", 143},
};

BOOL WINAPI recordStopEvent(DWORD event) {
    bool known = false;
    for (const EventMeaning& meaning : kEvents) known = known || meaning.event == event;
    if (!known) return FALSE;
    int none = 0;
    firstEvent.compare_exchange_strong(none, static_cast<int>(event) + 1);
    if (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT) return TRUE; // the program goes on to its end
    // Closing the console, log-off and shutdown end the process as soon as
    // the handler returns (or after about 5 s): it waits here, so that the
    // program's own thread finishes its line, commits and writes its summary
    // meanwhile; its end ends this thread too.
    ::Sleep(INFINITE);
    return TRUE;
}

} // namespace

bool installStopSignalHandlers(std::string& refused) {
    if (::SetConsoleCtrlHandler(recordStopEvent, TRUE)) return true;
    refused = std::to_string(::GetLastError());
    return false;
}

bool stopSignalArrived() noexcept { return firstEvent.load() != 0; }

std::optional<StopSignal> firstStopSignal() {
    const int recorded = firstEvent.load();
    if (recorded == 0) return std::nullopt;
    const DWORD event = static_cast<DWORD>(recorded - 1);
    for (const EventMeaning& meaning : kEvents) {
        if (meaning.event == event) return StopSignal{meaning.name, meaning.exitStatus};
    }
    return StopSignal{std::to_string(event), 128 + static_cast<int>(event)};
}

void clearStopSignal() noexcept { firstEvent.store(0); }

} // namespace tesvira::platform
