#pragma once

#include "import/MessageBox.h"

#include <QMessageBox>
#include <QString>

#include <memory>
#include <string>

namespace tesvira {

// A box with an OK button only, modal for the whole application; its text is
// always plain text, never markup.
std::unique_ptr<QMessageBox> makeModalBox(QMessageBox::Icon icon, const QString& text, const QString& title,
                                          QWidget* parent = nullptr);

// Shows such a box over the active window and waits for OK: every window of
// the program is blocked meanwhile, and afterwards the window and the control
// that had the focus get it back.
void showModalBox(QMessageBox::Icon icon, const QString& text, const QString& title);

// The shared message box on the screen: the text under the title, OK only,
// no icon, application-modal.
class ScreenMessageBox final : public MessageBox {
public:
    void show(const std::string& text, const std::string& title) override;
};

} // namespace tesvira
