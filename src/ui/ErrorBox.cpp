/*
 * Shows error reports as a critical modal box through showModalBox.
 */
#include "ui/ErrorBox.h"

#include "ui/ScreenMessageBox.h"

namespace tesvira {

void ErrorBox::report(const QString& text, const QString& title) { showModalBox(QMessageBox::Critical, text, title); }

} // namespace tesvira
