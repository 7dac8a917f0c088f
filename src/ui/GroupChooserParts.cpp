#include "ui/GroupChooserParts.h"

#include <QAbstractItemView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QStyledItemDelegate>

#include <algorithm>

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

namespace {
// QLineEdit's own space on each side of its text, inside the text margins.
constexpr int kLineEditHorizontalMargin = 2;
} // namespace

void ShownText::showName(const QString& name) {
    name_ = name;
    const QString shown = fontMetrics().elidedText(name, Qt::ElideRight, textWidth());
    if (text() == shown) return;
    setText(shown);
    applySelection();
}

void ShownText::selectName(int start, int length) {
    selectionStart_ = start;
    selectionLength_ = length;
    applySelection();
}

void ShownText::applySelection() {
    const int shown = static_cast<int>(text().size()) - (isCut() ? 1 : 0); // the name's characters shown
    if (selectionLength_ <= 0 || selectionStart_ >= shown) {
        deselect();
        setCursorPosition(0);
        return;
    }
    // A selection that runs past the cut takes the "…" with it.
    const bool toTheCut = selectionStart_ + selectionLength_ >= shown;
    setSelection(selectionStart_, toTheCut ? static_cast<int>(text().size()) - selectionStart_ : selectionLength_);
}

int ShownText::textWidth() const {
    QStyleOptionFrame option;
    initStyleOption(&option);
    const QRect contents = style()->subElementRect(QStyle::SE_LineEditContents, &option, this);
    const QMargins margins = textMargins();
    return contents.width() - margins.left() - margins.right() - 2 * kLineEditHorizontalMargin -
           style()->pixelMetric(QStyle::PM_TextCursorWidth, &option, this);
}

void ShownText::resizeEvent(QResizeEvent* event) {
    QLineEdit::resizeEvent(event);
    showName(name_);
}

bool ShownText::event(QEvent* event) {
    if (event->type() == QEvent::WindowActivate) return QWidget::event(event);
    const bool handled = QLineEdit::event(event);
    if (event->type() == QEvent::FontChange) showName(name_);
    return handled;
}

namespace {

// Rows no wider than the list's visible part.
class RowDelegate : public QStyledItemDelegate {
public:
    explicit RowDelegate(QAbstractItemView* view) : QStyledItemDelegate(view), view_(view) {}

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        size.setWidth(std::min(size.width(), view_->viewport()->width()));
        return size;
    }

private:
    QAbstractItemView* view_;
};

} // namespace

RowList::RowList(QWidget* parent) : QListWidget(parent) { setItemDelegate(new RowDelegate(this)); }

void RowList::mouseMoveEvent(QMouseEvent* event) {
    if (onHover && event->buttons() == Qt::NoButton) {
        const QModelIndex under = indexAt(event->position().toPoint());
        if (under.isValid()) onHover(under.row());
    }
    QListWidget::mouseMoveEvent(event);
}

} // namespace tesvira::groupchooser
