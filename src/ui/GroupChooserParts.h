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
class QResizeEvent;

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
// A name wider than the field is shown cut short with "…" at its end
// (text() is what is shown, name() the whole).
class ShownText : public QLineEdit {
public:
    using QLineEdit::QLineEdit;

    // Shows the name, cut short when the field is too narrow for it (again
    // when the field's size or font changes, keeping the selection).
    void showName(const QString& name);
    const QString& name() const noexcept { return name_; }
    // Whether the name is shown cut short.
    bool isCut() const { return text() != name_; }
    // Selects the name from this character on, as far as it is shown; none
    // but the cursor at the start for a length of 0.
    void selectName(int start, int length);

protected:
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // The width the text has inside the frame, the margins and the cursor.
    int textWidth() const;
    void applySelection();

    QString name_;
    // The selection asked for, in the name's characters.
    int selectionStart_ = 0;
    int selectionLength_ = 0;
};

// The names in the open list. The mouse moving over a row highlights it.
// (QAbstractItemView::entered is no substitute: the view also sends it after
// scrolling or laying out, for whatever row lies under a resting cursor, and
// even while hidden.)
// Its rows are as wide as the list, so that the view cuts a longer name short
// with "…" instead of running it past the edge.
class RowList : public QListWidget {
public:
    explicit RowList(QWidget* parent = nullptr);

    std::function<void(int)> onHover;

protected:
    void mouseMoveEvent(QMouseEvent* event) override;
};

} // namespace tesvira::groupchooser
