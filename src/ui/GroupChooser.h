#pragma once

#include "dbaccess/StockGroup.h"
#include "presenter/GroupTypeAhead.h"

#include <QWidget>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

class QToolButton;

namespace tesvira {

namespace groupchooser {
class PopupFrame;
class RowList;
class ShownText;
} // namespace groupchooser

// The group chooser: holds the groups to choose from (key and name, in the
// list's order), shows the name of the chosen group and reports its key, or
// nothing. It accepts only groups it holds. Typing opens the list and picks
// the first name that begins with the typed text (Turkish case rules);
// Up/Down move the choice with the list closed; Right or the button opens the
// list, where moving (keys or mouse) moves only the highlight; Enter or a
// click chooses; Escape, a click outside or leaving closes it keeping the
// earlier choice; Delete clears; Ctrl+R reloads. A name too long for the field
// or the list's row is cut short there with "…" and shows whole in a tooltip.
// Names arrive as Windows-1254
// bytes and are decoded only for display. What it knows and the typing rules
// are in GroupTypeAhead and the keys' rules in presenter/ChooserKeys.h; the
// widget turns Qt's keys and clicks into their calls and shows the state.
class GroupChooser : public QWidget {
    Q_OBJECT
public:
    // Reads the groups anew for Ctrl+R; raises when it cannot.
    using ReloadHandler = std::function<std::vector<StockGroup>()>;

    explicit GroupChooser(QWidget* parent = nullptr);
    ~GroupChooser() override;

    // The groups to choose from. The choice stays when its key is among
    // them; otherwise there is none.
    void setGroups(std::vector<StockGroup> groups);

    // The key of the chosen group; nothing when none is chosen.
    std::optional<std::int32_t> value() const noexcept { return model_.value(); }
    // Chooses the group with this key. A key the chooser does not hold (any
    // key while it holds no groups) makes the value null and the text empty:
    // the chooser never holds a key it cannot show.
    void setValue(std::optional<std::int32_t> key);
    QString text() const;
    bool isListOpen() const;

    void setReloadHandler(ReloadHandler handler);
    // What Ctrl+R does: closes the list, takes the groups the reload handler
    // reads, finds the chosen group again by its key (none when it is gone)
    // and opens the list. When the handler raises, the chooser holds no
    // groups and the error passes on to the caller.
    void reload();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    // The value changed: by the user, by setValue, or because the chosen
    // group is no longer among the groups (setGroups, reload).
    void valueChanged();

protected:
    bool event(QEvent* event) override;

private:
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

    // The chooser's keys, whether they arrive at the chooser or, with the
    // list open, at the popup. False for keys it leaves to others.
    bool handleKey(QKeyEvent* event);
    template <typename Call>
    void change(Call call);
    void showChoice();
    void showSelection();
    void showHighlight();
    void openList();
    void closeList();
    void listClosed();
    void chooseRow(int row);
    void type(const QString& text);

    GroupTypeAhead model_;
    groupchooser::ShownText* edit_ = nullptr;
    QToolButton* button_ = nullptr;
    groupchooser::PopupFrame* popup_ = nullptr;
    groupchooser::RowList* list_ = nullptr;
    ReloadHandler reloadHandler_;
};

} // namespace tesvira
