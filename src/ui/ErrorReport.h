#pragma once

#include <QString>

#include <exception>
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

// The report on the screen: an error icon, OK, application-modal.
class ScreenErrorReporter final : public ErrorReporter {
public:
    void report(const QString& text, const QString& title) override;
};

// The reporter in use: the on-screen one unless another was set. setErrorReporter
// (nullptr) goes back to the screen.
ErrorReporter& currentErrorReporter() noexcept;
void setErrorReporter(ErrorReporter* reporter) noexcept;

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

// The message of an error: the system's own errors are decoded by the
// encoding their source gives them, any other exception's text is taken as
// UTF-8.
QString errorMessage(const std::exception& error);

// Reports the exception being handled; call it only inside a catch block. The
// text is the error's message with its closing period and line breaks for the
// screen, the title applicationTitle(). Never throws.
void reportCurrentException(ErrorReporter& reporter) noexcept;

// Runs action as an event handler of its own: whatever it raises is reported
// and goes no further. True when action finished without an error.
bool runReported(ErrorReporter& reporter, const std::function<void()>& action) noexcept;

} // namespace tesvira
