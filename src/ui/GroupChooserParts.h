#pragma once

// The widgets the group chooser (ui/GroupChooser.h) is built of, besides its
// drop-down button. Each hands what it receives to the chooser through its
// callbacks and decides nothing itself.

#include <QFrame>
#include <QLineEdit>
#include <QListWidget>

#include <functional>

class QKeyEvent;
class QHideEvent;
class QMouseEvent;

namespace tesvira::groupchooser {

// The drop-down list's window. As a popup it receives the keyboard and every
// mouse press while it is open, and Qt closes it on a press outside it; it
// hands keys and its closing to the chooser.
class PopupFrame : public QFrame {
public:
    explicit PopupFrame(QWidget* owner);

    std::function<void(QKeyEvent*)> onKey;
    std::function<void()> onHide;
    // A press there closes the list without opening it again.
    QWidget* dropDownButton = nullptr;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
};

// The chosen name. The chooser keeps the keyboard focus itself, so this field
// never has it; QLineEdit drops the selection of a field without focus when its
// window is activated, and with it the part of the name not typed yet.
class ShownText : public QLineEdit {
public:
    using QLineEdit::QLineEdit;

protected:
    bool event(QEvent* event) override;
};

// The names in the open list. The mouse moving over a row highlights it.
// (QAbstractItemView::entered is no substitute: the view also sends it after
// scrolling or laying out, for whatever row lies under a resting cursor, and
// even while hidden.)
class RowList : public QListWidget {
public:
    using QListWidget::QListWidget;

    std::function<void(int)> onHover;

protected:
    void mouseMoveEvent(QMouseEvent* event) override;
};

} // namespace tesvira::groupchooser
