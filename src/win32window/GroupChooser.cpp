/*
 * Implements a field with a drop-down list from two plain windows, a child field and a popup list,
 * both served by one object. Windows' messages reach fieldMessage and listMessage through the
 * object pointer kept in each window. The keyboard focus stays in the field, and keys become steps
 * that depend on whether the list is open. The choice, the typed part and the highlight live in
 * model_; after a change to the choice, change() brings the field, tooltip, caret and list into
 * line with it. The list's geometry is worked out at each opening, so new names or a new font need
 * it closed first.
 */
#include "win32window/GroupChooser.h"

#include "app/ErrorReport.h"
#include "presenter/ChooserKeys.h"
#include "win32window/DesignFonts.h"
#include "win32window/Dpi.h"

#include <algorithm>
#include <cmath>
#include <commctrl.h>

namespace tesvira::win32 {
namespace {

constexpr int kTextMargin = 2; // between the field's border and its text
constexpr int kRowMargin = 3;  // left and right of a name in the list
// Rows that the list scrolls for one notch of the mouse wheel.
constexpr int kWheelRows = 3;

// The static makes the registration run once per process, however many choosers there are. The
// classes start with DefWindowProcW; the constructor gives each window its real procedure once the
// object pointer is in place.
void registerClasses() {
    static const bool registered = [] {
        WNDCLASSEXW field{};
        field.cbSize = sizeof(field);
        field.lpfnWndProc = DefWindowProcW;
        field.hInstance = ::GetModuleHandleW(nullptr);
        field.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
        field.lpszClassName = GroupChooser::kFieldClass;
        WNDCLASSEXW list = field;
        list.style = CS_DROPSHADOW;
        list.lpszClassName = GroupChooser::kListClass;
        return ::RegisterClassExW(&field) != 0 && ::RegisterClassExW(&list) != 0;
    }();
    (void)registered;
}

// Copies one UTF-16 unit to one wchar_t, so the model's positions in a name hold for the wide
// string too.
std::wstring wideOf(const std::u16string& text) { return std::wstring(text.begin(), text.end()); }

int textWidth(HDC dc, std::wstring_view text) {
    if (text.empty()) return 0;
    SIZE size{};
    ::GetTextExtentPoint32W(dc, text.data(), static_cast<int>(text.size()), &size);
    return size.cx;
}

// The name as the field shows it: whole when it fits the width, else the
// longest beginning that fits with "…" after it. shownChars: how many of the
// name's characters show.
std::wstring shownName(HDC dc, const std::wstring& name, int width, std::size_t& shownChars) {
    shownChars = name.size();
    if (textWidth(dc, name) <= width) return name;
    const std::wstring ellipsis = L"\u2026";
    std::size_t fits = 0;
    std::size_t low = 0;
    std::size_t high = name.size();
    // Binary search for the longest beginning that fits together with the "…". With 10 characters
    // of which 6 fit, it tries 5 (fits), 8 (too wide), 6 (fits) and 7 (too wide), and keeps 6.
    while (low <= high) {
        const std::size_t middle = (low + high) / 2;
        if (textWidth(dc, name.substr(0, middle) + ellipsis) <= width) {
            fits = middle;
            low = middle + 1;
        } else {
            // The indexes are unsigned: going below 0 would wrap round to a huge number. Here not
            // even the "…" alone fits, and it is returned with no character of the name.
            if (middle == 0) break;
            high = middle - 1;
        }
    }
    shownChars = fits;
    return name.substr(0, fits) + ellipsis;
}

// Keys without a case of their own, the left arrow among them, become Other. Characters do not
// come this way but through handleCharacter.
ChooserKey chooserKeyOf(int virtualKey) {
    switch (virtualKey) {
    case VK_UP:
        return ChooserKey::Up;
    case VK_DOWN:
        return ChooserKey::Down;
    case VK_PRIOR:
        return ChooserKey::PageUp;
    case VK_NEXT:
        return ChooserKey::PageDown;
    case VK_HOME:
        return ChooserKey::Home;
    case VK_END:
        return ChooserKey::End;
    case VK_RIGHT:
        return ChooserKey::Right;
    case VK_RETURN:
        return ChooserKey::Enter;
    case VK_ESCAPE:
        return ChooserKey::Escape;
    case VK_DELETE:
        return ChooserKey::Delete;
    case VK_BACK:
        return ChooserKey::Backspace;
    case VK_TAB:
        // The high bit of the key state makes it negative while the key is down.
        return ::GetKeyState(VK_SHIFT) < 0 ? ChooserKey::Backtab : ChooserKey::Tab;
    default:
        return ChooserKey::Other;
    }
}

bool keyDown(int virtualKey) { return ::GetKeyState(virtualKey) < 0; }

} // namespace

// The windows are made with no size; the field gets its size from outside, the list at each
// opening. The list is owned by the top-level window, which keeps it above that window, and
// WS_EX_NOACTIVATE keeps a click in it from activating it.
GroupChooser::GroupChooser(HWND parent, int id, HWND button) : button_(button) {
    registerClasses();
    HINSTANCE instance = ::GetModuleHandleW(nullptr);
    field_ =
        ::CreateWindowExW(WS_EX_CLIENTEDGE, kFieldClass, L"", WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_CLIPSIBLINGS, 0,
                          0, 0, 0, parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), instance, nullptr);
    list_ = ::CreateWindowExW(WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE, kListClass, L"", WS_POPUP | WS_BORDER | WS_VSCROLL,
                              0, 0, 0, 0, ::GetAncestor(parent, GA_ROOT), nullptr, instance, nullptr);
    // The object pointer goes in before the window procedures are replaced, as those look for it
    // from their first message on.
    for (HWND window : {field_, list_}) {
        ::SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    }
    ::SetWindowLongPtrW(field_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(fieldProc));
    ::SetWindowLongPtrW(list_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(listProc));

    tooltip_ = ::CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX,
                                 CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, field_, nullptr, instance,
                                 nullptr);
    if (tooltip_) {
        TTTOOLINFOW tool{};
        tool.cbSize = sizeof(tool);
        // uId is the field's window, and the tooltip subclasses it to see the mouse by itself. The
        // text starts empty, which shows no tip, until updateTooltip finds a name that is cut.
        tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
        tool.hwnd = parent;
        tool.uId = reinterpret_cast<UINT_PTR>(field_);
        tool.lpszText = const_cast<wchar_t*>(L"");
        ::SendMessageW(tooltip_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
    }
}

GroupChooser::~GroupChooser() {
    for (HWND window : {tooltip_, list_, field_}) {
        // The windows may already have gone with their parent, so each handle is checked before
        // use.
        if (!window || !::IsWindow(window)) continue;
        // Destroying a window sends it more messages, such as the loss of focus. Without the
        // pointer they go to DefWindowProcW and no longer reach this object. The tooltip's user
        // data is not ours, so it is left alone.
        if (window != tooltip_) ::SetWindowLongPtrW(window, GWLP_USERDATA, 0);
        ::DestroyWindow(window);
    }
}

LRESULT CALLBACK GroupChooser::fieldProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* chooser = reinterpret_cast<GroupChooser*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
    // There is no object once the destructor has cleared the pointer.
    if (!chooser) return ::DefWindowProcW(window, message, wParam, lParam);
    // Nothing raised may pass through Windows' own code.
    try {
        return chooser->fieldMessage(message, wParam, lParam);
    } catch (...) {
        reportCurrentException(currentErrorReporter());
        return 0;
    }
}

LRESULT CALLBACK GroupChooser::listProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* chooser = reinterpret_cast<GroupChooser*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
    if (!chooser) return ::DefWindowProcW(window, message, wParam, lParam);
    try {
        return chooser->listMessage(message, wParam, lParam);
    } catch (...) {
        reportCurrentException(currentErrorReporter());
        return 0;
    }
}

// Runs a change of the model and then shows its result. The call returns whether the highlight
// should be brought into view; the field is refreshed either way.
template <typename Call>
void GroupChooser::change(Call call) {
    const bool highlighted = call();
    showChoice();
    if (highlighted) showHighlight();
}

// The list closes first, because its size, rows and scroll range were worked out from the old
// names.
void GroupChooser::setGroups(std::vector<StockGroup> groups) {
    closeList();
    topRow_ = 0;
    change([&] {
        model_.setGroups(std::move(groups));
        return true;
    });
}

void GroupChooser::setValue(std::optional<std::int32_t> key) {
    change([&] { return model_.setValue(key); });
}

std::wstring GroupChooser::text() const { return wideOf(model_.text()); }

// Closes the list, fetches the groups again through the handler and opens it. Without a handler
// the list is opened with the groups it has.
void GroupChooser::reload() {
    closeList();
    if (reloadHandler_) {
        std::vector<StockGroup> groups;
        try {
            groups = reloadHandler_();
        } catch (...) {
            // When the groups cannot be read, the old ones are dropped, so that nobody chooses
            // from an outdated list. The error goes on to the caller, and the list stays closed.
            setGroups({});
            throw;
        }
        setGroups(std::move(groups));
    }
    openList();
}

// Only the handle is kept, and nothing here deletes it, so the font must live as long as the
// chooser uses it. An open list is closed and opened again because its row height and width depend
// on the font.
void GroupChooser::setFont(HFONT font) {
    font_ = font;
    showChoice();
    if (isListOpen()) {
        closeList();
        openList();
    }
}

// Refreshes what depends on the chosen name. The text is set through DefWindowProcW directly,
// since the field's own WM_SETTEXT handling refuses it.
void GroupChooser::showChoice() {
    const std::wstring name = text();
    // WM_GETTEXT gives the chosen name; WM_SETTEXT from outside changes
    // nothing.
    ::DefWindowProcW(field_, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(name.c_str()));
    ::InvalidateRect(field_, nullptr, TRUE);
    updateTooltip();
    placeCaret();
}

void GroupChooser::updateTooltip() {
    if (!tooltip_) return;
    const std::wstring name = text();
    const RECT rect = textRect();
    // The tip gives the full name only when the field has to cut it. Until a font is set nothing
    // is measured, and there is no tip.
    const bool cut = font_ && textSize(font_, name).cx > rect.right - rect.left;
    const std::wstring tip = cut ? name : std::wstring();
    if (tip == tooltipText_) return;
    tooltipText_ = tip;
    TTTOOLINFOW tool{};
    tool.cbSize = sizeof(tool);
    // The tooltip control knows a tool by hwnd and uId together, so both must be the same as in
    // the constructor.
    tool.hwnd = ::GetParent(field_);
    tool.uId = reinterpret_cast<UINT_PTR>(field_);
    tool.lpszText = const_cast<wchar_t*>(tooltipText_.c_str());
    ::SendMessageW(tooltip_, TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&tool));
}

// The part of the field where the name goes, without the strip at the right that the button
// covers.
RECT GroupChooser::textRect() const {
    RECT client{};
    ::GetClientRect(field_, &client);
    client.left += scaled(kTextMargin, dpi_);
    client.right -= scaled(kButtonWidth, dpi_) + scaled(1, dpi_);
    // A field narrower than its button, as before its first sizing, gives an empty rectangle
    // instead of an inverted one.
    if (client.right < client.left) client.right = client.left;
    return client;
}

// Puts the caret after the typed part of the name. The caret exists only while the field has the
// focus, so without it there is nothing to place.
void GroupChooser::placeCaret() {
    if (::GetFocus() != field_) return;
    HDC dc = ::GetDC(field_);
    HGDIOBJ before = ::SelectObject(dc, font_ ? font_ : ::GetStockObject(DEFAULT_GUI_FONT));
    const RECT rect = textRect();
    const std::wstring name = text();
    std::size_t shownChars = 0;
    const std::wstring shown = shownName(dc, name, rect.right - rect.left, shownChars);
    // When the typed part runs past the cut, the caret stops in front of the "…": with 12
    // characters typed and 8 shown it stands after the eighth.
    const std::size_t typed = std::min<std::size_t>(model_.untypedPart().start, shownChars);
    const int x = rect.left + textWidth(dc, std::wstring_view(shown).substr(0, typed));
    ::SelectObject(dc, before);
    ::ReleaseDC(field_, dc);
    // 13 pixels stand in for the line height until a font is set, here and wherever else the
    // height is needed.
    const int height = font_ ? lineHeight(font_) : 13;
    ::SetCaretPos(x, rect.top + (rect.bottom - rect.top - height) / 2);
}

// Paints the whole client area, background included, which is why WM_ERASEBKGND does nothing. The
// name is cut by shownName just as in placeCaret, so the caret and the painted text agree.
void GroupChooser::paintField(HDC dc) const {
    RECT client{};
    ::GetClientRect(field_, &client);
    const bool enabled = ::IsWindowEnabled(field_);
    ::FillRect(dc, &client, ::GetSysColorBrush(enabled ? COLOR_WINDOW : COLOR_BTNFACE));
    HGDIOBJ before = ::SelectObject(dc, font_ ? font_ : ::GetStockObject(DEFAULT_GUI_FONT));
    const RECT rect = textRect();
    const std::wstring name = text();
    std::size_t shownChars = 0;
    const std::wstring shown = shownName(dc, name, rect.right - rect.left, shownChars);
    // With the focus, the part not typed is selected (all of it when nothing
    // was typed); a selection that runs past the cut takes the "…" with it.
    std::size_t selectionStart = shown.size();
    // With both ends at the end of the text the selection is empty, and the whole name is painted
    // as its first part.
    std::size_t selectionEnd = shown.size();
    if (::GetFocus() == field_ && !name.empty()) {
        const GroupTypeAhead::Range untyped = model_.untypedPart();
        const auto start = static_cast<std::size_t>(untyped.start);
        const auto end = static_cast<std::size_t>(untyped.start + untyped.length);
        if (untyped.length > 0 && start < shownChars) {
            selectionStart = start;
            // With 8 of 20 characters shown, 3 of them typed, the untyped range 3 to 20 passes the
            // cut, so the selection runs from 3 to 9, the "…" being the ninth character shown.
            selectionEnd = end >= shownChars ? shown.size() : end;
        }
    }
    const int height = font_ ? lineHeight(font_) : 13;
    const int y = rect.top + (rect.bottom - rect.top - height) / 2;
    int x = rect.left;
    ::SetBkMode(dc, TRANSPARENT);
    // The text before, in and after the selection, painted from left to right; only the middle
    // part, index 1, gets the highlight colours.
    const std::wstring_view parts[] = {std::wstring_view(shown).substr(0, selectionStart),
                                       std::wstring_view(shown).substr(selectionStart, selectionEnd - selectionStart),
                                       std::wstring_view(shown).substr(selectionEnd)};
    for (int i = 0; i < 3; ++i) {
        const std::wstring_view part = parts[i];
        if (part.empty()) continue;
        const int width = textWidth(dc, part);
        if (i == 1) {
            ::SetBkMode(dc, OPAQUE);
            ::SetBkColor(dc, ::GetSysColor(COLOR_HIGHLIGHT));
            ::SetTextColor(dc, ::GetSysColor(COLOR_HIGHLIGHTTEXT));
        } else {
            ::SetBkMode(dc, TRANSPARENT);
            ::SetTextColor(dc, ::GetSysColor(enabled ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT));
        }
        // The rectangle both clips the part at the right edge of the text area and, for the
        // selection, is the area filled with the highlight colour.
        RECT clip{x, rect.top, std::min<LONG>(x + width, rect.right), rect.bottom};
        ::ExtTextOutW(dc, x, y, ETO_CLIPPED | (i == 1 ? ETO_OPAQUE : 0), &clip, part.data(),
                      static_cast<UINT>(part.size()), nullptr);
        x += width;
    }
    ::SelectObject(dc, before);
}

bool GroupChooser::isListOpen() const { return list_ && ::IsWindowVisible(list_); }

int GroupChooser::rowHeight() const { return (font_ ? lineHeight(font_) : 13) + scaled(2, dpi_); }

int GroupChooser::visibleRows() const { return std::min(model_.rowCount(), kChooserVisibleRows); }

// Works out size, place and first row, then shows the list without activating it. Does nothing
// when the list is open or there are no groups. The model is told first, because the highlight
// read below may depend on it.
void GroupChooser::openList() {
    if (isListOpen() || model_.rowCount() == 0) return;
    model_.listOpened();

    // As wide as the field, or as its longest name needs, within the screen.
    RECT field{};
    ::GetWindowRect(field_, &field);
    MONITORINFO monitor{};
    monitor.cbSize = sizeof(monitor);
    ::GetMonitorInfoW(::MonitorFromWindow(field_, MONITOR_DEFAULTTONEAREST), &monitor);
    // The work area of the field's monitor, so the list does not lie under the taskbar.
    const RECT free = monitor.rcWork;
    const bool scrolls = model_.rowCount() > visibleRows();
    const int border = ::GetSystemMetrics(SM_CXBORDER);
    int widest = 0;
    for (const std::u16string& name : model_.names()) {
        widest = std::max<int>(widest, textSize(font_, wideOf(name)).cx);
    }
    int width = std::max<int>(field.right - field.left, widest + 2 * scaled(kRowMargin, dpi_) + 2 * border +
                                                            (scrolls ? ::GetSystemMetrics(SM_CXVSCROLL) : 0));
    width = std::min<int>(width, free.right - free.left);
    const int height = visibleRows() * rowHeight() + 2 * ::GetSystemMetrics(SM_CYBORDER);
    int x = field.left;
    int y = field.bottom;
    // The list goes above the field only when it does not fit below and does fit above; otherwise
    // it stays below.
    if (y + height > free.bottom && field.top - height >= free.top) y = field.top - height;
    if (x + width > free.right) x = free.right - width;
    // Comes last, so that the left edge wins if both cannot be kept on the screen.
    if (x < free.left) x = free.left;

    ::ShowScrollBar(list_, SB_VERT, scrolls);
    // A negative row means that nothing is highlighted; the list then opens at its top.
    const int highlighted = std::max(model_.highlightedRow(), 0);
    // Puts the highlighted row at the bottom of the view, within the scroll range. With 30 rows, 8
    // of them visible, row 12 gives 5 as the first row, and row 3 gives 0.
    topRow_ = std::clamp(highlighted - visibleRows() + 1, 0, std::max(0, model_.rowCount() - visibleRows()));
    if (highlighted < topRow_) topRow_ = highlighted;
    updateScrollBar();
    ::SetWindowPos(list_, HWND_TOP, x, y, width, height, SWP_NOACTIVATE | SWP_SHOWWINDOW);
    ::InvalidateRect(list_, nullptr, TRUE);
}

void GroupChooser::closeList() {
    // The model hears of a closing only when the list was open, so this can be called at any time.
    if (!isListOpen()) return;
    ::ShowWindow(list_, SW_HIDE);
    // However it closed, the highlight goes back where the model puts it.
    model_.listClosed();
}

// Scrolls just as far as needed: a row above the view becomes the first one, a row below it the
// last. With rows 5 to 12 in view, row 13 makes row 6 the first. A row already in view only needs
// repainting.
void GroupChooser::showHighlight() {
    if (!isListOpen()) return;
    const int row = model_.highlightedRow();
    if (row < 0 || row >= model_.rowCount()) return;
    if (row < topRow_) {
        scrollListTo(row);
    } else if (row >= topRow_ + visibleRows()) {
        scrollListTo(row - visibleRows() + 1);
    } else {
        ::InvalidateRect(list_, nullptr, TRUE);
    }
}

// Callers may pass any row: the value is clamped so that the last page stays full. With 30 rows, 8
// of them visible, the highest first row is 22.
void GroupChooser::scrollListTo(int topRow) {
    topRow_ = std::clamp(topRow, 0, std::max(0, model_.rowCount() - visibleRows()));
    updateScrollBar();
    ::InvalidateRect(list_, nullptr, TRUE);
}

void GroupChooser::updateScrollBar() const {
    SCROLLINFO info{};
    info.cbSize = sizeof(info);
    info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    info.nMin = 0;
    // nMax is the last row itself, not the count. Windows lets the thumb go to nMax - nPage + 1,
    // for 30 rows and 8 visible 29 - 8 + 1 = 22, the same limit that scrollListTo keeps.
    info.nMax = std::max(0, model_.rowCount() - 1);
    info.nPage = static_cast<UINT>(visibleRows());
    info.nPos = topRow_;
    ::SetScrollInfo(list_, SB_VERT, &info, TRUE);
}

// The row at this height in the list's client area, or -1 for none. With rows 15 pixels high and
// row 5 on top, y = 32 gives 5 + 2 = 7.
int GroupChooser::rowAt(int y) const {
    // Checked by itself because division rounds towards zero: a point just above the list would
    // otherwise count as its first row.
    if (y < 0) return -1;
    const int row = topRow_ + y / std::max(rowHeight(), 1);
    return row < model_.rowCount() && row < topRow_ + visibleRows() ? row : -1;
}

void GroupChooser::paintList(HDC dc) const {
    RECT client{};
    ::GetClientRect(list_, &client);
    ::FillRect(dc, &client, ::GetSysColorBrush(COLOR_WINDOW));
    HGDIOBJ before = ::SelectObject(dc, font_ ? font_ : ::GetStockObject(DEFAULT_GUI_FONT));
    ::SetBkMode(dc, TRANSPARENT);
    const int height = rowHeight();
    for (int i = 0; i < visibleRows(); ++i) {
        const int row = topRow_ + i;
        if (row >= model_.rowCount()) break;
        RECT rect{client.left, client.top + i * height, client.right, client.top + (i + 1) * height};
        const bool highlighted = row == model_.highlightedRow();
        if (highlighted) ::FillRect(dc, &rect, ::GetSysColorBrush(COLOR_HIGHLIGHT));
        ::SetTextColor(dc, ::GetSysColor(highlighted ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
        RECT text = rect;
        text.left += scaled(kRowMargin, dpi_);
        text.right -= scaled(kRowMargin, dpi_);
        // Drawn with DT_NOPREFIX, so that an ampersand in a name shows as it is, and with an
        // ellipsis when the name is too wide for the row.
        const std::wstring name = wideOf(model_.names()[static_cast<std::size_t>(row)]);
        ::DrawTextW(dc, name.c_str(), static_cast<int>(name.size()), &text,
                    DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
    }
    ::SelectObject(dc, before);
}

// The row comes by value, so it still holds after closeList has let the model move its highlight.
void GroupChooser::chooseRow(int row) {
    closeList();
    change([&] { return model_.chooseRow(row); });
}

// The list opens before the first character, so that each one can show its highlight there.
// Characters go to the model one at a time, as if typed.
void GroupChooser::typeText(const std::wstring& text) {
    if (model_.rowCount() == 0) return;
    openList();
    for (const wchar_t c : text) {
        change([&] { return model_.type(static_cast<char16_t>(c)); });
    }
}

void GroupChooser::handleCharacter(wchar_t c) {
    // Ctrl+R arrives as its control character (what TranslateMessage makes
    // of it); Ctrl+Shift+R and Ctrl+Alt+R are no reload.
    if (c == 0x12) {
        if (keyDown(VK_SHIFT) || keyDown(VK_MENU)) return;
        // What fails goes to the general error report.
        runReported(currentErrorReporter(), [this] { reload(); });
        return;
    }
    // Control characters (Backspace, Enter, Escape, Tab and Ctrl with a
    // letter) are keys, not text; AltGr's characters come as text.
    if (c < 0x20 || c == 0x7F) return;
    // Whether a character is typed is decided by the same table of steps as the other keys; any
    // other action drops it.
    const ChooserKeyStep step = chooserKeyStep(ChooserKey::Text, isListOpen());
    if (step.action == ChooserKeyStep::Action::Type) typeText(std::wstring(1, c));
}

// Carries out the step that belongs to the key and the state of the list. True means that the key
// is used up; false leaves it to DefWindowProcW.
bool GroupChooser::handleKey(int virtualKey) {
    using Action = ChooserKeyStep::Action;
    const ChooserKeyStep step = chooserKeyStep(chooserKeyOf(virtualKey), isListOpen());
    switch (step.action) {
    case Action::Ignore:
    // Text and reload are handled when their WM_CHAR arrives, in handleCharacter; acting here as
    // well would do them twice.
    case Action::Type:
    case Action::Reload:
        return false;
    case Action::ChooseNeighbour:
        change([&] { return model_.chooseNeighbour(step.step); });
        break;
    case Action::MoveHighlight:
        if (model_.moveHighlight(step.step)) showHighlight();
        break;
    case Action::HighlightRow:
        // A negative row in the step stands for the last row, whose number the step cannot know.
        if (model_.highlight(step.row < 0 ? model_.rowCount() - 1 : step.row)) showHighlight();
        break;
    case Action::OpenList:
        openList();
        break;
    case Action::ChooseHighlighted:
        // The highlighted row is read before chooseRow closes the list, since closing may move the
        // highlight.
        chooseRow(model_.highlightedRow());
        break;
    case Action::CloseList:
        closeList();
        break;
    case Action::Clear:
        change([&] {
            model_.clear();
            // The field shows the cleared choice, but an open list is not scrolled or repainted
            // for it.
            return false;
        });
        break;
    case Action::Backspace:
        change([&] { return model_.backspace(); });
        break;
    case Action::CloseAndFocusNext:
    case Action::CloseAndFocusPrevious: {
        closeList();
        HWND next = ::GetNextDlgTabItem(::GetParent(field_), field_, step.action == Action::CloseAndFocusPrevious);
        if (next) ::SetFocus(next);
        break;
    }
    }
    return true;
}

void GroupChooser::buttonClicked() {
    // Pressing the button takes the focus from the field, which closes the list before the click
    // arrives. The flag set then tells that the list was open, so the click closes it instead of
    // opening it again.
    const bool wasOpen = buttonClosedList_ || isListOpen();
    buttonClosedList_ = false;
    if (wasOpen) {
        closeList();
        ::SetFocus(field_);
        return;
    }
    ::SetFocus(field_);
    openList();
}

void GroupChooser::drawButton(const DRAWITEMSTRUCT& item) const {
    RECT rect = item.rcItem;
    const bool pushed = item.itemState & ODS_SELECTED;
    ::DrawFrameControl(
        item.hDC, &rect, DFC_BUTTON,
        DFCS_BUTTONPUSH | (pushed ? DFCS_PUSHED : 0) | (item.itemState & ODS_DISABLED ? DFCS_INACTIVE : 0));
    // A small magnifying glass: a light lens in a dark ring with a handle to
    // the lower right.
    const int size = scaled(kIconSize, dpi_);
    // While pressed, the icon moves one pixel to the right and down, like the face of the button.
    const int left = rect.left + (rect.right - rect.left - size) / 2 + (pushed ? 1 : 0);
    const int top = rect.top + (rect.bottom - rect.top - size) / 2 + (pushed ? 1 : 0);
    // Turns a place on the icon's design grid into pixels: at twice kIconSize, 2.4 becomes 4.8 and
    // so 5.
    const auto at = [size](double design) { return static_cast<int>(std::lround(design * size / kIconSize)); };
    LOGBRUSH handleColour{BS_SOLID, RGB(110, 70, 30), 0};
    HPEN handlePen =
        ::ExtCreatePen(PS_GEOMETRIC | PS_SOLID | PS_ENDCAP_ROUND, std::max(2, at(2.4)), &handleColour, 0, nullptr);
    HPEN ringPen = ::CreatePen(PS_SOLID, std::max(1, at(1.3)), RGB(40, 40, 40));
    HBRUSH lens = ::CreateSolidBrush(RGB(200, 228, 255));
    // The handle comes first, so that the ring lies over its round end where they meet. The
    // device's own pen and brush are kept and selected again before the deletions, as an object
    // still selected must not be deleted.
    HGDIOBJ penBefore = ::SelectObject(item.hDC, handlePen);
    ::MoveToEx(item.hDC, left + at(7.6), top + at(7.6), nullptr);
    ::LineTo(item.hDC, left + at(10.8), top + at(10.8));
    ::SelectObject(item.hDC, ringPen);
    HGDIOBJ brushBefore = ::SelectObject(item.hDC, lens);
    ::Ellipse(item.hDC, left + at(1.0), top + at(1.0), left + at(8.0), top + at(8.0));
    ::SelectObject(item.hDC, brushBefore);
    ::SelectObject(item.hDC, penBefore);
    ::DeleteObject(lens);
    ::DeleteObject(ringPen);
    ::DeleteObject(handlePen);
}

// Cases that return have dealt with the message; those that break also pass it to DefWindowProcW.
LRESULT GroupChooser::fieldMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_GETDLGCODE:
        // With the list open, Tab, Enter and Escape are the chooser's too.
        return DLGC_WANTARROWS | DLGC_WANTCHARS | (isListOpen() ? DLGC_WANTALLKEYS : 0);
    case WM_KEYDOWN:
        if (handleKey(static_cast<int>(wParam))) return 0;
        break;
    case WM_CHAR:
        handleCharacter(static_cast<wchar_t>(wParam));
        return 0;
    case WM_SETTEXT:
        // Text from outside is refused, so the field cannot show a name that the model has not
        // chosen.
        return FALSE;
    case WM_SETFONT:
        setFont(reinterpret_cast<HFONT>(wParam));
        return 0;
    case WM_GETFONT:
        return reinterpret_cast<LRESULT>(font_);
    case WM_SETFOCUS:
        buttonClosedList_ = false;
        // Typing starts anew with each focus, so the whole name shows as selected.
        model_.forgetTyped();
        ::CreateCaret(field_, nullptr, std::max(1, scaled(1, dpi_)), font_ ? lineHeight(font_) : 13);
        // The caret must exist before it can be placed, and it is shown last, so that it does not
        // flash up at an old place.
        placeCaret();
        ::ShowCaret(field_);
        ::InvalidateRect(field_, nullptr, TRUE);
        return 0;
    case WM_KILLFOCUS:
        // wParam is the window that gets the focus. This must be noted before closeList, after
        // which the list no longer counts as open; buttonClicked uses it.
        if (isListOpen() && reinterpret_cast<HWND>(wParam) == button_) buttonClosedList_ = true;
        closeList();
        model_.forgetTyped();
        ::DestroyCaret();
        ::InvalidateRect(field_, nullptr, TRUE);
        return 0;
    case WM_LBUTTONDOWN:
        ::SetFocus(field_);
        return 0;
    case WM_MOUSEWHEEL:
        // Windows can send the wheel to the window with the focus, which is the field, so an open
        // list gets it from here. With the list closed the wheel does nothing and cannot change
        // the choice by accident.
        if (isListOpen()) return listMessage(message, wParam, lParam);
        return 0;
    case WM_ENABLE:
        ::InvalidateRect(field_, nullptr, TRUE);
        return 0;
    case WM_SIZE:
        // A new width can cut the name or make it fit, so the tip is checked again.
        updateTooltip();
        break;
    case WM_ERASEBKGND:
        return 1;
    case WM_PAINT: {
        PAINTSTRUCT paint;
        HDC dc = ::BeginPaint(field_, &paint);
        paintField(dc);
        ::EndPaint(field_, &paint);
        return 0;
    }
    default:
        break;
    }
    return ::DefWindowProcW(field_, message, wParam, lParam);
}

// Handles the mouse, the scroll bar and the painting of the list; keys go to the field.
LRESULT GroupChooser::listMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_MOUSEACTIVATE:
        // A click must leave the activation and focus where they are: if the field lost the focus,
        // WM_KILLFOCUS would close the list before the click could choose a row.
        return MA_NOACTIVATE;
    case WM_MOUSEMOVE: {
        const int row = rowAt(static_cast<short>(HIWORD(lParam)));
        // The highlight follows the mouse, repainting only when the row changes. Outside the rows
        // it stays where it was.
        if (row >= 0 && row != model_.highlightedRow() && model_.highlight(row)) {
            ::InvalidateRect(list_, nullptr, TRUE);
        }
        return 0;
    }
    case WM_LBUTTONDOWN:
        // Nothing happens on the press; the row under the mouse when the button is released is
        // chosen.
        return 0;
    case WM_LBUTTONUP: {
        const int row = rowAt(static_cast<short>(HIWORD(lParam)));
        if (row >= 0) chooseRow(row);
        return 0;
    }
    case WM_MOUSEWHEEL: {
        const int notches = GET_WHEEL_DELTA_WPARAM(wParam) / WHEEL_DELTA;
        // Turning the wheel away from the user is positive and scrolls up: two notches with row 10
        // on top give 10 - 6 = 4.
        scrollListTo(topRow_ - notches * kWheelRows);
        return 0;
    }
    case WM_VSCROLL: {
        int top = topRow_;
        switch (LOWORD(wParam)) {
        case SB_LINEUP:
            --top;
            break;
        case SB_LINEDOWN:
            ++top;
            break;
        case SB_PAGEUP:
            top -= visibleRows();
            break;
        case SB_PAGEDOWN:
            top += visibleRows();
            break;
        case SB_TOP:
            top = 0;
            break;
        case SB_BOTTOM:
            // One past any possible first row; scrollListTo brings it back to the start of the
            // last page. The line and page steps rely on the same clamping.
            top = model_.rowCount();
            break;
        case SB_THUMBTRACK:
        case SB_THUMBPOSITION: {
            // The position is asked for because the message itself carries only 16 bits of it.
            SCROLLINFO info{};
            info.cbSize = sizeof(info);
            info.fMask = SIF_TRACKPOS;
            ::GetScrollInfo(list_, SB_VERT, &info);
            top = info.nTrackPos;
            break;
        }
        // Other notices, such as the end of scrolling, keep the current first row.
        default:
            break;
        }
        scrollListTo(top);
        return 0;
    }
    case WM_GETFONT:
        return reinterpret_cast<LRESULT>(font_);
    case WM_ERASEBKGND:
        return 1;
    case WM_PAINT: {
        PAINTSTRUCT paint;
        HDC dc = ::BeginPaint(list_, &paint);
        paintList(dc);
        ::EndPaint(list_, &paint);
        return 0;
    }
    default:
        break;
    }
    return ::DefWindowProcW(list_, message, wParam, lParam);
}

} // namespace tesvira::win32
