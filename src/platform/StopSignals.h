#pragma once

#include <chrono>
#include <optional>
#include <string>

namespace tesvira::platform {

// The operating system's requests that the program stop: on POSIX the
// signals SIGTERM (the desktop session ends), SIGINT (Ctrl-C in a terminal)
// and SIGHUP (the terminal goes away). Their handlers only record the first
// one; the core asks for it between lines (import/StopRequest.h). On Windows
// the console's control events: Ctrl+C, Ctrl+Break, the console closed, the
// user's log-off and the system's shutdown; for the last three the handler
// holds the process (Windows ends it once the handler returns, or after about
// 5 s) so that the run finishes its line meanwhile. A console program that
// has user32 loaded gets no console event at log-off and shutdown: a hidden
// window of its own, on a thread of its own, takes WM_QUERYENDSESSION and
// WM_ENDSESSION instead and holds WM_ENDSESSION the same way.

// One such request: the signal's name ("SIGTERM"; its number as text when
// the system has no name for it) and the status a program ended by it exits
// with, as a shell reports it (128 + the signal's number). On Windows the
// event's name ("CTRL_C_EVENT") and the status of the POSIX signal of the same
// meaning, so that a script reads one status on both systems: Ctrl+C 130
// (SIGINT), Ctrl+Break 131 (SIGQUIT, the terminal's break key), the console
// closed 129 (SIGHUP), log-off and shutdown 143 (SIGTERM), not Windows' own
// STATUS_CONTROL_C_EXIT (0xC000013A) of a program that Ctrl+C killed: the
// program was not killed, it stopped on request.
// systemEndsProgram: the system ends the program itself a few seconds
// after this request, whatever it does (Windows: the console closed, log-off,
// shutdown); the stop deadline is then kLimitBeforeTheSystemEnds at most.
struct StopSignal {
    std::string name;
    int exitStatus = 0;
    bool systemEndsProgram = false;
};

// The longest stop deadline that still ends the program on its own terms
// when the system ends it a few seconds after the request: Windows gives a
// closing console, and a program at log-off or shutdown, about 5 s.
inline constexpr std::chrono::milliseconds kLimitBeforeTheSystemEnds{4000};
// How long a handler that holds the process for such a request waits at most
// before it lets the system go on: past the deadline's limit, so that the
// deadline ends the program first (its last journal row, the summary), and
// within the system's 5 s. Never shorter than kLimitBeforeTheSystemEnds.
inline constexpr std::chrono::milliseconds kHoldBeforeTheSystemEnds{4700};

// Installs the handlers in place of the default action, which would end the
// program at once. False when the system refuses one; refused then names it
// (its number, as text).
bool installStopSignalHandlers(std::string& refused);

// Whether a stop signal came since the start or the last clearStopSignal().
bool stopSignalArrived() noexcept;

// The first stop signal since the start or the last clearStopSignal().
std::optional<StopSignal> firstStopSignal();

// Whether a request that the system follows by ending the program
// (StopSignal::systemEndsProgram) came since the start or the last
// clearStopSignal(), first or not: a console closed after Ctrl+C.
bool systemEndsProgramSoon() noexcept;

// Forgets it.
void clearStopSignal() noexcept;

// Ends the process at once with the status, running no destructors, no exit
// handlers and, on Windows, no library's detach code (TerminateProcess: the
// database client's own may wait for a server that does not answer). What
// the C streams hold must be flushed before.
[[noreturn]] void endProcessNow(int status) noexcept;

#ifdef _WIN32
// What each console control event means (CTRL_C_EVENT ...), nothing for an
// event that is no stop request.
std::optional<StopSignal> stopSignalOfConsoleEvent(unsigned long event);
// What WM_QUERYENDSESSION and WM_ENDSESSION mean: log-off or shutdown.
StopSignal stopSignalOfSessionEnd();
// The class of the hidden window that takes them.
inline constexpr wchar_t kSessionEndWindowClass[] = L"TesviraSessionEnd";
#endif

} // namespace tesvira::platform
