#pragma once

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
// 5 s) so that the run finishes its line meanwhile.

// One such request: the signal's name ("SIGTERM"; its number as text when
// the system has no name for it) and the status a program ended by it exits
// with, as a shell reports it (128 + the signal's number). On Windows the
// event's name ("CTRL_C_EVENT") and the status of the POSIX signal of the same
// meaning, so that a script reads one status on both systems: Ctrl+C 130
// (SIGINT), Ctrl+Break 131 (SIGQUIT, the terminal's break key), the console
// closed 129 (SIGHUP), log-off and shutdown 143 (SIGTERM), not Windows' own
// STATUS_CONTROL_C_EXIT (0xC000013A) of a program that Ctrl+C killed: the
// program was not killed, it stopped on request.
struct StopSignal {
    std::string name;
    int exitStatus = 0;
};

// Installs the handlers in place of the default action, which would end the
// program at once. False when the system refuses one; refused then names it
// (its number, as text).
bool installStopSignalHandlers(std::string& refused);

// Whether a stop signal came since the start or the last clearStopSignal().
bool stopSignalArrived() noexcept;

// The first stop signal since the start or the last clearStopSignal().
std::optional<StopSignal> firstStopSignal();

// Forgets it.
void clearStopSignal() noexcept;

} // namespace tesvira::platform
