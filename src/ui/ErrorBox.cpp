/*
 * Decodes an error's text and title as UTF-8 and hands them to a modal critical box.
 */
#include "ui/ErrorBox.h"

#include "ui/ScreenMessageBox.h"

namespace tesvira {

void ErrorBox::report(const std::string& text, const std::string& title) {
    showModalBox(QMessageBox::Critical, QString::fromStdString(text), QString::fromStdString(title));
}

} // namespace tesvira
