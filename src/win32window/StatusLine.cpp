/*
 * Draws a text in a small child window, wrapped at spaces and cut with an ellipsis when the lines
 * run out. The window itself holds the text: setText and text go through the Win32 window text,
 * and a change makes the window procedure repaint. Painting and lineCount both take their lines
 * from lines(), so the count agrees with what is drawn. The procedure finds its object through
 * GWLP_USERDATA, set at WM_NCCREATE and cleared by the destructor.
 */
#include "win32window/StatusLine.h"

#include <algorithm>

namespace tesvira::win32 {
namespace {

int widthOf(HDC dc, std::wstring_view text) {
    if (text.empty()) return 0;
    SIZE size{};
    ::GetTextExtentPoint32W(dc, text.data(), static_cast<int>(text.size()), &size);
    return size.cx;
}

// The text whole when it fits, else its longest beginning that fits with "…".
std::wstring elided(HDC dc, const std::wstring& text, int width) {
    if (widthOf(dc, text) <= width) return text;
    const std::wstring ellipsis = L"\u2026";
    // Drops one unit at a time from the end, measuring with the ellipsis attached. At length 0 the
    // ellipsis is returned alone, even if it is wider than the room.
    std::size_t length = text.size();
    while (length > 0 && widthOf(dc, text.substr(0, length) + ellipsis) > width) --length;
    return text.substr(0, length) + ellipsis;
}

std::vector<std::wstring> wordsOf(std::wstring_view text) {
    std::vector<std::wstring> words;
    std::size_t start = 0;
    while (start < text.size()) {
        // Without a further space find gives npos, which min turns into the text's end.
        // Neighbouring spaces give end == start and no word: "a  b" yields "a" and "b".
        const std::size_t end = std::min(text.find(L' ', start), text.size());
        if (end > start) words.emplace_back(text.substr(start, end - start));
        start = end + 1;
    }
    return words;
}

} // namespace

std::vector<std::wstring> wrappedLines(HDC dc, std::wstring_view text, int firstWidth, int width, int maxLines) {
    std::vector<std::wstring> lines;
    std::wstring line;
    // Depends on the finished lines, so it changes from firstWidth to width as soon as the first
    // line is pushed.
    const auto room = [&] { return lines.empty() ? firstWidth : width; };
    const std::vector<std::wstring> words = wordsOf(text);
    for (std::size_t i = 0; i < words.size(); ++i) {
        const std::wstring candidate = line.empty() ? words[i] : line + L' ' + words[i];
        if (widthOf(dc, candidate) <= room()) {
            line = candidate;
            continue;
        }
        // With maxLines 2, the first overflow (0 + 1 < 2) starts a second line and the next one (1
        // + 1 < 2 fails) cuts the text. A word that does not fit on an empty line also goes to the
        // cut, even when lines are left.
        if (!line.empty() && static_cast<int>(lines.size()) + 1 < maxLines) {
            lines.push_back(line);
            line.clear();
            // Cannot go below zero, since a line that is not empty has taken at least one word.
            // The line is empty on the second try, so the word then either fits or is cut, and the
            // loop ends.
            --i; // the word again, on the next line
            continue;
        }
        // The last line, or a word wider than a whole line: the rest is cut.
        std::wstring rest = line;
        for (std::size_t j = i; j < words.size(); ++j) rest += (rest.empty() ? L"" : L" ") + words[j];
        lines.push_back(elided(dc, rest, room()));
        return lines;
    }
    if (!line.empty()) lines.push_back(line);
    return lines;
}

StatusLine::StatusLine(HWND parent, int id, Kind kind) : kind_(kind) {
    static const bool registered = [] {
        WNDCLASSEXW type{};
        type.cbSize = sizeof(type);
        type.lpfnWndProc = windowProc;
        type.hInstance = ::GetModuleHandleW(nullptr);
        type.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
        type.lpszClassName = kClass;
        return ::RegisterClassExW(&type) != 0;
    }();
    (void)registered;
    // Created with no size; the parent has to place it. Passing this lets windowProc tie the
    // window to the object during creation.
    window_ = ::CreateWindowExW(0, kClass, L"", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, 0, 0, 0, 0, parent,
                                reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), ::GetModuleHandleW(nullptr), this);
}

// The parent may already have destroyed its child window, hence the IsWindow check. The pointer is
// cleared first so that the messages DestroyWindow sends go to the default procedure and not to an
// object being destroyed.
StatusLine::~StatusLine() {
    if (window_ && ::IsWindow(window_)) {
        ::SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
        ::DestroyWindow(window_);
    }
}

void StatusLine::setText(const std::wstring& text) { ::SetWindowTextW(window_, text.c_str()); }

std::wstring StatusLine::text() const {
    const int length = ::GetWindowTextLengthW(window_);
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    text.resize(static_cast<std::size_t>(::GetWindowTextW(window_, text.data(), length + 1)));
    return text;
}

void StatusLine::setCountsRoom(int pixels) {
    if (pixels == countsRoom_) return;
    countsRoom_ = pixels;
    ::InvalidateRect(window_, nullptr, TRUE);
}

// Measures with the font that paint selects, as the wrapping depends on it. An empty status text
// takes 0 lines, while counts always take 1.
int StatusLine::lineCount() const {
    HDC dc = ::GetDC(window_);
    HGDIOBJ before = ::SelectObject(dc, font_ ? font_ : ::GetStockObject(DEFAULT_GUI_FONT));
    const int count = static_cast<int>(lines(dc).size());
    ::SelectObject(dc, before);
    ::ReleaseDC(window_, dc);
    return count;
}

std::vector<std::wstring> StatusLine::lines(HDC dc) const {
    RECT client{};
    ::GetClientRect(window_, &client);
    const int width = client.right - client.left;
    if (kind_ == Kind::Counts) return {text()};
    // In a window 300 wide with 80 kept for the counts, the first line gets 220 and the second
    // 300. Room beyond the window's width is held at 0, which leaves only the ellipsis of a text
    // with words.
    return wrappedLines(dc, text(), std::max(0, width - countsRoom_), width, kLines);
}

void StatusLine::paint(HDC dc) const {
    RECT client{};
    ::GetClientRect(window_, &client);
    ::FillRect(dc, &client, ::GetSysColorBrush(COLOR_BTNFACE));
    HGDIOBJ before = ::SelectObject(dc, font_ ? font_ : ::GetStockObject(DEFAULT_GUI_FONT));
    TEXTMETRICW metrics{};
    ::GetTextMetricsW(dc, &metrics);
    const std::vector<std::wstring> shown = lines(dc);
    const int height = metrics.tmHeight * static_cast<int>(shown.size());
    // Two lines of 16 in a height of 40 start at (40 - 32) / 2 = 4 and 20. Lines taller than the
    // window start above it and are clipped at both ends.
    int y = client.top + (client.bottom - client.top - height) / 2;
    ::SetBkMode(dc, TRANSPARENT);
    ::SetTextColor(dc, ::GetSysColor(COLOR_BTNTEXT));
    for (const std::wstring& line : shown) {
        ::ExtTextOutW(dc, client.left, y, ETO_CLIPPED, &client, line.c_str(), static_cast<UINT>(line.size()), nullptr);
        y += metrics.tmHeight;
    }
    ::SelectObject(dc, before);
}

LRESULT CALLBACK StatusLine::windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        auto* line = static_cast<StatusLine*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
        line->window_ = window;
        ::SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(line));
    }
    auto* line = reinterpret_cast<StatusLine*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
    // No object is tied to the window yet, or its destructor has let go of it.
    if (!line) return ::DefWindowProcW(window, message, wParam, lParam);
    switch (message) {
    case WM_SETTEXT: {
        // The default procedure stores the text, so it must run before the repaint that reads it.
        const LRESULT result = ::DefWindowProcW(window, message, wParam, lParam);
        ::InvalidateRect(window, nullptr, TRUE);
        return result;
    }
    case WM_SETFONT:
        // The font is borrowed: it is not deleted here, so it must outlive its use by this window.
        line->font_ = reinterpret_cast<HFONT>(wParam);
        if (LOWORD(lParam)) ::InvalidateRect(window, nullptr, TRUE);
        return 0;
    case WM_GETFONT:
        return reinterpret_cast<LRESULT>(line->font_);
    case WM_NCHITTEST:
        // Mouse input passes through to the window beneath.
        return HTTRANSPARENT;
    case WM_ERASEBKGND:
        // Reported as erased because paint fills the whole client area itself; erasing first would
        // only add flicker.
        return 1;
    case WM_PAINT: {
        PAINTSTRUCT paint;
        HDC dc = ::BeginPaint(window, &paint);
        line->paint(dc);
        ::EndPaint(window, &paint);
        return 0;
    }
    default:
        break;
    }
    return ::DefWindowProcW(window, message, wParam, lParam);
}

} // namespace tesvira::win32
