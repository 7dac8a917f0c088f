#include "ui/GroupChooserParts.h"

#include <QKeyEvent>
#include <QMouseEvent>

namespace tesvira::groupchooser {

PopupFrame::PopupFrame(QWidget* owner) : QFrame(owner, Qt::Popup) {}

void PopupFrame::keyPressEvent(QKeyEvent* event) {
    if (onKey)
        onKey(event);
    else
        QFrame::keyPressEvent(event);
}

void PopupFrame::hideEvent(QHideEvent* event) {
    QFrame::hideEvent(event);
    if (onHide) onHide();
}

void PopupFrame::mousePressEvent(QMouseEvent* event) {
    // A press on the drop-down button closes the list. Where the platform
    // has Qt pass a press that closed a popup on to the widget under the
    // mouse (Windows), the button would get it and open the list again.
    if (dropDownButton && !rect().contains(event->position().toPoint())) {
        const QPoint onButton = dropDownButton->mapFromGlobal(event->globalPosition().toPoint());
        setAttribute(Qt::WA_NoMouseReplay, dropDownButton->rect().contains(onButton));
    }
    QFrame::mousePressEvent(event);
}

bool ShownText::event(QEvent* event) {
    if (event->type() == QEvent::WindowActivate) return QWidget::event(event);
    return QLineEdit::event(event);
}

void RowList::mouseMoveEvent(QMouseEvent* event) {
    if (onHover && event->buttons() == Qt::NoButton) {
        const QModelIndex under = indexAt(event->position().toPoint());
        if (under.isValid()) onHover(under.row());
    }
    QListWidget::mouseMoveEvent(event);
}

} // namespace tesvira::groupchooser
