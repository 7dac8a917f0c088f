#pragma once

#include <optional>
#include <string>

namespace tesvira::platform {

// The operating system's requests that the program stop: on POSIX the
// signals SIGTERM (the desktop session ends), SIGINT (Ctrl-C in a terminal)
// and SIGHUP (the terminal goes away). Their handlers only record the first
// one; the core asks for it between lines (import/StopRequest.h).

// One such request: the signal's name ("SIGTERM"; its number as text when
// the system has no name for it) and the status a program ended by it exits
// with, as a shell reports it (128 + the signal's number).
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
