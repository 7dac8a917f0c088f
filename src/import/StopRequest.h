#pragma once

namespace tesvira {

// A request to stop the program: from a signal (SIGTERM when the desktop
// session ends, SIGINT on Ctrl-C in a terminal, SIGHUP when the terminal goes
// away) or from the program itself. The signal handlers only record it. The
// import run looks at it between lines, so the line in progress is always
// finished; the front end ends the program when it sees it.

// Installs the handlers for SIGTERM, SIGINT and SIGHUP in place of the
// default action, which would end the program at once. Throws Error when the
// system refuses.
void installStopSignalHandlers();

// Requests a stop without a signal.
void requestStop() noexcept;

// Whether a stop was requested, by a signal or by requestStop().
bool stopRequested() noexcept;

// The first signal that requested the stop; 0 when none did. A front end that
// ends because of it exits with 128 + this number, as a shell reports a
// program ended by that signal.
int stopSignal() noexcept;

// Forgets the request and its signal.
void clearStopRequest() noexcept;

} // namespace tesvira
