// The window driver's hook, loaded by Windows into the window's process
// (SetWindowsHookExW, WH_GETMESSAGE on the window's thread): what another
// process cannot ask of the window there. A font handle (WM_GETFONT) means
// nothing outside its process, and the text must be measured with the
// control's own font: here each control's font is read back with GetObjectW
// and its realised face, height and weight, and the control's text measured
// with it against the control's rectangle.

#include "DriverReport.h"

#include <algorithm>
#include <commctrl.h>
#include <string>

namespace {

std::wstring classOf(HWND window) {
    wchar_t name[128] = {};
    GetClassNameW(window, name, 128);
    return name;
}

std::wstring textOf(HWND window) {
    const int length = static_cast<int>(SendMessageW(window, WM_GETTEXTLENGTH, 0, 0));
    std::wstring text(static_cast<size_t>(length) + 1, L'\0');
    const int got =
        static_cast<int>(SendMessageW(window, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data())));
    text.resize(static_cast<size_t>(got > 0 ? got : 0));
    return text;
}

// Tabs and line breaks of a text written as \t, \r and \n: one field.
std::wstring escaped(const std::wstring& text) {
    std::wstring out;
    for (wchar_t c : text) {
        if (c == L'\t') {
            out += L"\\t";
        } else if (c == L'\r') {
            out += L"\\r";
        } else if (c == L'\n') {
            out += L"\\n";
        } else if (c == L'\\') {
            out += L"\\\\";
        } else {
            out += c;
        }
    }
    return out;
}

struct Measure {
    SIZE single{};  // the text on one line
    SIZE wrapped{}; // the text broken at the control's width
};

Measure measure(HDC dc, const std::wstring& text, LONG width) {
    Measure m;
    if (text.empty()) return m;
    RECT one{0, 0, 0, 0};
    DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &one, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
    m.single = {one.right - one.left, one.bottom - one.top};
    RECT many{0, 0, width, 0};
    DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &many, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
    m.wrapped = {many.right - many.left, many.bottom - many.top};
    return m;
}

// The width the control keeps for its text: its client area, less what a
// visible sibling above it in the z-order covers at its right.
LONG freeWidth(HWND main, HWND control, const RECT& client, POINT origin) {
    LONG right = origin.x + client.right;
    for (HWND above = GetWindow(control, GW_HWNDPREV); above; above = GetWindow(above, GW_HWNDPREV)) {
        if (!IsWindowVisible(above)) continue;
        RECT place{};
        GetWindowRect(above, &place);
        MapWindowPoints(nullptr, main, reinterpret_cast<POINT*>(&place), 2);
        const RECT mine{origin.x, origin.y, origin.x + client.right, origin.y + client.bottom};
        RECT both{};
        if (IntersectRect(&both, &mine, &place) && place.left > origin.x) right = std::min(right, place.left);
    }
    return right - origin.x;
}

// id, class, style, visible, x, y, width, height (client area, in the main
// window's client coordinates), font handle or 0, face asked, face realised,
// em height (cell height less internal leading, pixels), weight, italic,
// one-line width, one-line height, wrapped width, wrapped height (broken at
// the free width), free width, text.
std::wstring controlLine(HWND main, HWND control) {
    RECT client{};
    GetClientRect(control, &client);
    POINT origin{0, 0};
    MapWindowPoints(control, main, &origin, 1);
    const LONG free = freeWidth(main, control, client, origin);
    const std::wstring text = textOf(control);
    HFONT font = reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0));
    LOGFONTW asked{};
    const bool known = font && GetObjectW(font, sizeof asked, &asked) == sizeof asked;
    HDC dc = GetDC(control);
    HGDIOBJ old = SelectObject(dc, font ? static_cast<HGDIOBJ>(font) : GetStockObject(SYSTEM_FONT));
    wchar_t face[LF_FACESIZE] = {};
    GetTextFaceW(dc, LF_FACESIZE, face);
    TEXTMETRICW metrics{};
    GetTextMetricsW(dc, &metrics);
    const Measure m = measure(dc, text, free);
    SelectObject(dc, old);
    ReleaseDC(control, dc);
    std::wstring line;
    auto field = [&line](const std::wstring& value) {
        if (!line.empty()) line += L'\t';
        line += value;
    };
    auto number = [&field](long long value) { field(std::to_wstring(value)); };
    number(GetDlgCtrlID(control));
    field(classOf(control));
    number(static_cast<long long>(static_cast<DWORD>(GetWindowLongW(control, GWL_STYLE))));
    number(IsWindowVisible(control) ? 1 : 0);
    number(origin.x);
    number(origin.y);
    number(client.right);
    number(client.bottom);
    number(font ? 1 : 0);
    field(known ? escaped(asked.lfFaceName) : L"-");
    field(escaped(face));
    number(metrics.tmHeight - metrics.tmInternalLeading);
    number(metrics.tmWeight);
    number(metrics.tmItalic ? 1 : 0);
    number(m.single.cx);
    number(m.single.cy);
    number(m.wrapped.cx);
    number(m.wrapped.cy);
    number(free);
    field(escaped(text));
    return line;
}

struct Collect {
    HWND main;
    std::wstring lines;
};

BOOL CALLBACK collectChild(HWND child, LPARAM data) {
    auto* collect = reinterpret_cast<Collect*>(data);
    if (GetParent(child) == collect->main) collect->lines += controlLine(collect->main, child) + L"\n";
    return TRUE;
}

// The tips of the thread's tooltip controls, a line "tooltip<TAB>text" each.
BOOL CALLBACK collectTips(HWND window, LPARAM data) {
    auto* lines = reinterpret_cast<std::wstring*>(data);
    if (classOf(window) != TOOLTIPS_CLASSW) return TRUE;
    const int tools = static_cast<int>(SendMessageW(window, TTM_GETTOOLCOUNT, 0, 0));
    for (int i = 0; i < tools; ++i) {
        wchar_t text[1024] = {};
        TTTOOLINFOW tool{};
        tool.cbSize = sizeof tool;
        tool.lpszText = text;
        if (SendMessageW(window, TTM_ENUMTOOLSW, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&tool)) &&
            tool.lpszText != LPSTR_TEXTCALLBACKW) {
            *lines += L"tooltip\t" + escaped(text) + L"\n";
        }
    }
    return TRUE;
}

void answer(HWND main, DWORD driverProcess) {
    HANDLE mapping = OpenFileMappingW(FILE_MAP_ALL_ACCESS, FALSE, driver::blockName(driverProcess).c_str());
    if (!mapping) return;
    auto* block = static_cast<driver::Block*>(MapViewOfFile(mapping, FILE_MAP_ALL_ACCESS, 0, 0, sizeof(driver::Block)));
    if (block) {
        std::wstring text;
        if (block->request == driver::Request::Controls) {
            Collect collect{main, {}};
            EnumChildWindows(main, collectChild, reinterpret_cast<LPARAM>(&collect));
            EnumThreadWindows(GetCurrentThreadId(), collectTips, reinterpret_cast<LPARAM>(&collect.lines));
            text = collect.lines;
        } else if (block->request == driver::Request::Focus) {
            HWND control = GetDlgItem(main, block->control);
            if (control) SetFocus(control);
            text = control && GetFocus() == control ? L"focused" : L"refused";
        }
        text.resize(std::min<size_t>(text.size(), driver::kAnswerChars - 1));
        text.copy(block->answer, text.size());
        block->answer[text.size()] = L'\0';
        block->answered = 1;
        UnmapViewOfFile(block);
    }
    CloseHandle(mapping);
    if (HANDLE done = OpenEventW(EVENT_MODIFY_STATE, FALSE, driver::doneName(driverProcess).c_str())) {
        SetEvent(done);
        CloseHandle(done);
    }
}

} // namespace

extern "C" __declspec(dllexport) LRESULT CALLBACK driverHook(int code, WPARAM removed, LPARAM data) {
    if (code == HC_ACTION && removed == PM_REMOVE) {
        MSG* message = reinterpret_cast<MSG*>(data);
        if (message->message == driver::askMessage()) {
            answer(message->hwnd, static_cast<DWORD>(message->wParam));
            message->message = WM_NULL;
        }
    }
    return CallNextHookEx(nullptr, code, removed, data);
}
