#pragma once

#include "dbaccess/GroupList.h"

#include <QWidget>

#include <cstdint>
#include <functional>
#include <optional>

class QLineEdit;
class QListWidget;
class QToolButton;

namespace tesvira {

// The group chooser: shows the ADI of the chosen group, holds
// its KAYNO or nothing, and accepts only groups of the list. Typing opens the
// list and picks the first name that begins with the typed text (Turkish case
// rules); Up/Down move the choice with the list closed; Right or the button
// opens the list; Enter or a click chooses; Escape, a click outside or leaving
// closes it keeping the earlier choice; Delete clears; Ctrl+R reloads.
// Names arrive as Windows-1254 bytes and are decoded only for display.
class GroupChooser : public QWidget {
    Q_OBJECT
public:
    explicit GroupChooser(QWidget* parent = nullptr);
    ~GroupChooser() override;

    // The list the chooser shows and whose current row follows the choice;
    // nullptr for none. Call refresh() after the list's rows changed.
    void setGroupList(GroupList* list);
    void refresh();

    std::optional<std::int32_t> value() const noexcept { return value_; }
    // Sets the chosen key and moves the list's current row to it. A key the
    // list does not hold (and any key while there is no list or it is empty)
    // makes the value null and the text empty: the chooser never holds a key
    // it cannot show.
    void setValue(std::optional<std::int32_t> key);
    QString text() const;
    bool isListOpen() const;

    // Called on Ctrl+R to reload the group list (the owner connects if needed,
    // closes and opens the list); the chooser then finds its value again and
    // opens the list. Errors the handler raises pass through to the caller.
    void setReloadHandler(std::function<void()> handler);
    // What Ctrl+R does: closes the list, calls the reload handler, finds the
    // value again (none when the group is gone) and opens the list.
    void reload();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    // The value changed: by the user, by setValue, or because the group it
    // held is no longer in the list (refresh, reload, setGroupList).
    void valueChanged();

    // Implementation in GroupChooser.cpp.
private:
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

    struct Impl;
    Impl* d;
    std::optional<std::int32_t> value_;
};

} // namespace tesvira
