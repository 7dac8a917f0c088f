#pragma once

#include <QString>

#include <functional>

namespace tesvira {

// Where the general error report goes: errors that no handler caught while
// the program handled an event. The program goes on afterwards.
class ErrorReporter {
public:
    virtual ~ErrorReporter() = default;
    // Shows the text under the title; returns once the user has confirmed it.
    virtual void report(const QString& text, const QString& title) = 0;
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
QString withLineBreaks(QString text);

// The program's title, shown on the error report: the executable's file name
// up to its first dot, its first letter as written and every other letter
// lower case ("TESVIRA.EXE" gives "Tesvira", "tesvira" gives "tesvira").
QString applicationTitleFor(const QString& executableFileName);
// The title of the running program (needs the application object).
QString applicationTitle();

// The message with a period added when its last character sorts after "."
// (so one ending in a period, a space or a line break gets none, and an empty
// message stays empty).
QString withClosingPeriod(const QString& message);

// Reports the exception being handled; call it only inside a catch block.
// The text is composed here: the lead (a line of the reporting place's own,
// such as a count), then, for a login that the server refused, what the
// program knows of how the password was obtained (app/LoginRefusal.h), then
// the error's text (errorText), with its closing period and line breaks for
// the screen; the title is applicationTitle(). Never throws.
void reportCurrentException(ErrorReporter& reporter, const QString& lead = {}) noexcept;

// Runs action as an event handler of its own: whatever it raises is reported
// and goes no further. True when action finished without an error.
bool runReported(ErrorReporter& reporter, const std::function<void()>& action) noexcept;

} // namespace tesvira
