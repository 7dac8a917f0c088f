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

// The group chooser (DBLCSTOKGRUP): shows the ADI of the chosen group, holds
// its KAYNO or nothing, and accepts only groups of the list. Typing opens the
// list and picks the first name that begins with the typed text (Turkish case
// rules); Up/Down move the choice with the list closed; Right or the button
// opens the list; Enter or a click chooses; Escape, a click outside or leaving
// closes it keeping the earlier choice; Delete clears; Ctrl+R reloads.
// Names arrive as Windows-1254 bytes and are decoded only for display.
class LookupComboBox : public QWidget {
    Q_OBJECT
public:
    explicit LookupComboBox(QWidget* parent = nullptr);
    ~LookupComboBox() override;

    // The list the chooser shows and whose current row follows the choice;
    // nullptr for none. Call refresh() after the list's rows changed.
    void setGroupList(GroupList* list);
    void refresh();

    std::optional<std::int32_t> value() const noexcept { return value_; }
    // Sets the chosen key; a key the list does not hold leaves the text empty.
    void setValue(std::optional<std::int32_t> key);
    QString text() const;
    bool isListOpen() const;

    // Called on Ctrl+R to reload the group list (the owner connects if needed,
    // closes and opens the list); the chooser then finds its value again and
    // opens the list. Errors the handler raises pass through to the caller.
    void setReloadHandler(std::function<void()> handler);

signals:
    void valueChanged();

    // Implementation in LookupComboBox.cpp.
private:
    struct Impl;
    Impl* d;
    std::optional<std::int32_t> value_;
};

} // namespace tesvira
