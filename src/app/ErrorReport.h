#pragma once

#include <functional>
#include <string>

namespace tesvira {

// Where the general error report goes: errors that no handler caught while
// the program handled an event. The program goes on afterwards.
class ErrorReporter {
public:
    virtual ~ErrorReporter() = default;
    // Shows the text under the title (both UTF-8); returns once the user has
    // confirmed it.
    virtual void report(const std::string& text, const std::string& title) = 0;
};

// The reporter in use: the one set with setErrorReporter, else the program's
// default (the window program's is its error box), else one that writes a
// "Title: text" line to standard error. setErrorReporter(nullptr) goes back
// to the default.
ErrorReporter& currentErrorReporter() noexcept;
void setErrorReporter(ErrorReporter* reporter) noexcept;
void setDefaultErrorReporter(ErrorReporter* reporter) noexcept;

// A carriage return (alone or before a line feed) becomes a line feed, as a
// box or a terminal breaks lines.
std::string withLineBreaks(std::string text);

// The program's title, shown on the error report: the executable's file name
// up to its first dot, its first letter as written and every other letter
// lower case ("TESVIRA.EXE" gives "Tesvira", "tesvira" gives "tesvira").
std::string applicationTitleFor(const std::string& executableFileName);
// The title of the running program (platform/ProgramPaths.h: its executable).
std::string applicationTitle();

// The message with a period added when its last character sorts after "."
// (so one ending in a period, a space or a line break gets none, and an empty
// message stays empty).
std::string withClosingPeriod(const std::string& message);

// Reports the exception being handled; call it only inside a catch block.
// The text is composed here: the lead (a line of the reporting place's own,
// such as a count), then, for a login that the server refused, what the
// program knows of how the password was obtained (app/LoginRefusal.h), then
// the error's text (errorText), with its closing period and line breaks for
// the screen; the title is applicationTitle(). Never throws.
void reportCurrentException(ErrorReporter& reporter, const std::string& lead = {}) noexcept;

// Runs action as an event handler of its own: whatever it raises is reported
// and goes no further. True when action finished without an error.
bool runReported(ErrorReporter& reporter, const std::function<void()>& action) noexcept;

} // namespace tesvira
