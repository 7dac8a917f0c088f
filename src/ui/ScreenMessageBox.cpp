/*
 * Builds plain-text OK boxes and runs them in a nested event loop over the active window, then
 * hands activation and focus back if their widgets still exist.
 */
#include "ui/ScreenMessageBox.h"

#include "app/ErrorReport.h"

#include <QApplication>
#include <QPointer>
#include <QWidget>

namespace tesvira {

std::unique_ptr<QMessageBox> makeModalBox(QMessageBox::Icon icon, const QString& text, const QString& title,
                                          QWidget* parent) {
    auto box = std::make_unique<QMessageBox>(parent);
    box->setIcon(icon);
    box->setWindowTitle(title);
    box->setTextFormat(Qt::PlainText);
    box->setText(text);
    box->setStandardButtons(QMessageBox::Ok);
    box->setDefaultButton(QMessageBox::Ok);
    box->setWindowModality(Qt::ApplicationModal);
    return box;
}

void showModalBox(QMessageBox::Icon icon, const QString& text, const QString& title) {
    // Guarded pointers, because events handled during exec() may destroy either widget; both
    // become null then.
    const QPointer<QWidget> activeWindow = QApplication::activeWindow();
    const QPointer<QWidget> focused = QApplication::focusWidget();
    std::unique_ptr<QMessageBox> box = makeModalBox(icon, text, title, activeWindow);
    const QPointer<QMessageBox> alive = box.get();
    box->exec();
    // A parent deletes its children, so if the active window died during exec() the box is already
    // gone, and the unique_ptr must give it up or it would be deleted twice.
    if (!alive) (void)box.release(); // went with its parent meanwhile
    if (activeWindow && activeWindow->isVisible()) {
        activeWindow->activateWindow();
        if (focused && focused->window() == activeWindow) focused->setFocus(Qt::OtherFocusReason);
    }
}

void ScreenMessageBox::show(const std::string& text, const std::string& title) {
    showModalBox(QMessageBox::NoIcon, QString::fromStdString(withLineBreaks(text)), QString::fromStdString(title));
}

} // namespace tesvira
