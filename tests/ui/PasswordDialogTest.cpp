// The password dialog on the screen, driven by a timer.
#include "ui/PasswordDialog.h"

#include "QtTestApp.h"

#include <QApplication>
#include <QInputDialog>
#include <QLineEdit>
#include <QTimer>

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace tesvira {
namespace {

const QString kAskLabel = QStringLiteral("Sunucu Veritabanının SYSDBA Şifresini İstiyor:");

// Masked, titled, labelled; OK gives the text, Cancel nothing.
TEST(PasswordDialog, IsMaskedAndGivesTheTextOnOkAndNothingOnCancel) {
    qtApp();
    for (const bool ok : {true, false}) {
        QString title;
        QString label;
        // Starts at a value the check below refuses, so a timer that never read the dialog cannot
        // pass as masked.
        QLineEdit::EchoMode echo = QLineEdit::Normal;
        // Queued before the call that blocks: it fires inside the dialog's own event loop, when
        // the dialog is already the active modal widget.
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<QInputDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            EXPECT_EQ(dialog->objectName(), "passwordDialog");
            title = dialog->windowTitle();
            label = dialog->labelText();
            echo = dialog->textEchoMode();
            // Set in both rounds, so Cancel has to drop a text already typed, not merely return an
            // empty field.
            dialog->setTextValue(QStringLiteral("Gizli-Şifre"));
            ok ? dialog->accept() : dialog->reject();
        });
        const std::optional<std::string> answer = askPasswordOnScreen(nullptr, kAskLabel);
        EXPECT_EQ(title, "SYSDBA Şifresi");
        EXPECT_EQ(label, kAskLabel);
        EXPECT_EQ(echo, QLineEdit::Password);
        // Ş is outside ASCII, so the comparison also pins the answer's bytes as UTF-8.
        EXPECT_EQ(answer, ok ? std::optional<std::string>("Gizli-Şifre") : std::nullopt);
    }
}

} // namespace
} // namespace tesvira
