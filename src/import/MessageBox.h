#pragma once

#include <string>

namespace tesvira {

// The shared message box: shows a text under a title with an OK button and no
// icon, and returns when the user has pressed OK. A carriage return in the text
// breaks the line. Text and title are UTF-8. The window shows it on the
// screen, the command line as a line on standard error; tests and the
// benchmark record the messages instead.
class MessageBox {
public:
    virtual ~MessageBox() = default;
    virtual void show(const std::string& text, const std::string& title) = 0;
};

} // namespace tesvira
