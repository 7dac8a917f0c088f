/*
 * Asks for a password in a masked input dialog, blocking in its event loop, and returns what was
 * typed as UTF-8.
 */
#include "ui/PasswordDialog.h"

#include "dbaccess/SecretMemory.h"
#include "presenter/WindowTexts.h"

#include <QInputDialog>
#include <QLineEdit>

namespace tesvira {

std::optional<std::string> askPasswordOnScreen(QWidget* parent, const QString& label) {
    QInputDialog dialog(parent);
    dialog.setObjectName(QStringLiteral("passwordDialog"));
    dialog.setWindowTitle(QString::fromUtf8(windowtexts::kPasswordTitle));
    dialog.setLabelText(label);
    dialog.setTextEchoMode(QLineEdit::Password);
    dialog.setInputMethodHints(Qt::ImhSensitiveData | Qt::ImhNoPredictiveText | Qt::ImhNoAutoUppercase);
    keepSecretsOutOfDumps(); // before the first key is typed
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    // OK on an empty field gives an empty string, which differs from the nullopt of a cancelled
    // dialog.
    return dialog.textValue().toStdString();
}

} // namespace tesvira
