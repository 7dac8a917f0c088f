#pragma once

#include "app/ErrorReport.h"
#include "import/MessageBox.h"
#include "win32window/Win32.h"

#include <string>

namespace tesvira::win32 {

// The window that the program's boxes belong to: the main window once it is
// there (nullptr before and after). A box owned by it disables it while it
// shows, and gives it the activation back afterwards (the window gives the
// focus back to the control that had it).
void setBoxOwner(HWND window) noexcept;
HWND boxOwner() noexcept;

// The shared message box on the screen: a standard message box with the text
// under the title, OK only, no icon, modal for the main window. The text goes
// as it is: the box breaks the line at a carriage return, a line feed or
// both.
class ScreenMessageBox final : public MessageBox {
public:
    void show(const std::string& text, const std::string& title) override;
};

// The general error report on the screen: a standard message box with an
// error icon and OK, titled with the program's title.
class ErrorBox final : public ErrorReporter {
public:
    void report(const std::string& text, const std::string& title) override;
};

// A question with Yes and No, No the default, no icon; true for Yes. While
// it shows, *opened is the box's window (for closeBox), nullptr again when it
// returns.
bool askYesNo(const std::string& text, const std::string& title, HWND* opened);

// Closes a box of this thread as if this button was pressed (posted, so that
// the code that waits for it goes on by itself).
void pressBoxButton(HWND box, int button) noexcept;

// Every box and dialog of this thread on the screen is answered: the one
// given is cancelled (the password dialog), a question answered Yes, others
// confirmed with OK. True when there was any.
bool confirmThreadBoxes(HWND cancelled) noexcept;

} // namespace tesvira::win32
