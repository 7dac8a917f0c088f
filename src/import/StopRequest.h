#pragma once

#include "platform/StopSignals.h"

#include <optional>

namespace tesvira {

// A request to stop the program: from the operating system (a signal on
// POSIX: SIGTERM when the desktop session ends, SIGINT on Ctrl-C in a
// terminal, SIGHUP when the terminal goes away; see platform/StopSignals.h)
// or from the program itself. The signal handlers only record it. The import
// run looks at it between lines, so the line in progress is always finished;
// the front end ends the program when it sees it.

// Installs the handlers for the system's stop signals in place of the
// default action, which would end the program at once. Throws Error when the
// system refuses.
void installStopSignalHandlers();

// Requests a stop without a signal.
void requestStop() noexcept;

// Whether a stop was requested, by a signal or by requestStop().
bool stopRequested() noexcept;

// The first signal that requested the stop, by name, with the status a front
// end that ends because of it exits with (as a shell reports a program ended
// by that signal); nothing when no signal did.
using StopSignal = platform::StopSignal;
std::optional<StopSignal> stopSignal();

// Forgets the request and its signal.
void clearStopRequest() noexcept;

} // namespace tesvira
