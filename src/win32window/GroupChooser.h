#pragma once

#include "dbaccess/StockGroup.h"
#include "presenter/GroupTypeAhead.h"
#include "win32window/Win32.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tesvira::win32 {

// The group chooser on Win32: a field of its own (window class
// "TesviraChooser", focusable, bordered) showing the chosen group's name,
// its drop-down list (a popup of class "TesviraChooserList" under it, never
// activated: the keyboard stays with the field) and the magnifying-glass
// button beside it (a button of the main window, which hands its clicks and
// drawing here). What it knows and the typing rules are the shared
// GroupTypeAhead's, the keys' rules presenter/ChooserKeys.h's: typing opens
// the list and picks the first name beginning with the typed text (Turkish
// case rules), its untyped part selected; Up/Down move the choice with the
// list closed; Right or the button opens the list, where moving (keys or
// mouse) moves only the highlight; Enter or a click chooses; Escape, a click
// outside or leaving closes it keeping the earlier choice; Delete clears;
// Ctrl+R reloads. A name too long for the field is cut short there with "…"
// and shows whole in a tooltip; the list is as wide as its longest name
// needs (up to the screen's width). WM_GETTEXT of the field gives the chosen
// name.
class GroupChooser {
public:
    static constexpr const wchar_t* kFieldClass = L"TesviraChooser";
    static constexpr const wchar_t* kListClass = L"TesviraChooserList";
    // The drop-down button's width inside the field's border, and the
    // magnifying glass on it, in pixels at 96 DPI.
    static constexpr int kButtonWidth = 17;
    static constexpr int kIconSize = 12;
    // Reads the groups anew for Ctrl+R; raises when it cannot.
    using ReloadHandler = std::function<std::vector<StockGroup>()>;

    // Makes the field, a child of parent with this id, and its list; button
    // is the drop-down button.
    GroupChooser(HWND parent, int id, HWND button);
    ~GroupChooser();
    GroupChooser(const GroupChooser&) = delete;
    GroupChooser& operator=(const GroupChooser&) = delete;

    HWND field() const noexcept { return field_; }
    HWND list() const noexcept { return list_; }

    // The groups to choose from: the choice stays when its key is among
    // them, otherwise there is none.
    void setGroups(std::vector<StockGroup> groups);
    // The key of the chosen group; nothing when none is chosen.
    std::optional<std::int32_t> value() const noexcept { return model_.value(); }
    // Chooses the group with this key; a key it does not hold leaves none.
    void setValue(std::optional<std::int32_t> key);
    std::wstring text() const;

    void setReloadHandler(ReloadHandler handler) { reloadHandler_ = std::move(handler); }
    // Ctrl+R: closes the list, takes the groups the handler reads, finds the
    // chosen group again by its key and opens the list. When the handler
    // raises, the chooser holds no groups and the error passes on.
    void reload();

    // The field's font (the list's too) and place, at this DPI (the button's
    // width is the design's 17 pixels, scaled).
    void setFont(HFONT font);
    void setDpi(int dpi) { dpi_ = dpi; }

    bool isListOpen() const;
    void openList();
    void closeList();

    // The main window's messages for the button: its click, its drawing.
    void buttonClicked();
    void drawButton(const DRAWITEMSTRUCT& item) const;

private:
    static LRESULT CALLBACK fieldProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    static LRESULT CALLBACK listProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT fieldMessage(UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT listMessage(UINT message, WPARAM wParam, LPARAM lParam);

    // Calls the model (which returns whether it put the highlight on a row)
    // and shows the outcome.
    template <typename Call>
    void change(Call call);
    void showChoice();
    void showHighlight();
    bool handleKey(int virtualKey);
    void handleCharacter(wchar_t c);
    void typeText(const std::wstring& text);
    void chooseRow(int row);

    void paintField(HDC dc) const;
    void paintList(HDC dc) const;
    RECT textRect() const;
    int rowHeight() const;
    int visibleRows() const;
    int rowAt(int y) const;
    void scrollListTo(int topRow);
    void updateScrollBar() const;
    void updateTooltip();
    void placeCaret();

    GroupTypeAhead model_;
    HWND field_ = nullptr;
    HWND list_ = nullptr;
    HWND button_ = nullptr;
    HWND tooltip_ = nullptr;
    HFONT font_ = nullptr;
    int dpi_ = 96;
    int topRow_ = 0;
    // The button was pressed while the list was open: the press took the
    // focus and closed it, and the click must not open it again.
    bool buttonClosedList_ = false;
    std::wstring tooltipText_;
    ReloadHandler reloadHandler_;
};

} // namespace tesvira::win32
