#pragma once

#include "win32window/Win32.h"

#include <string>
#include <string_view>
#include <vector>

namespace tesvira::win32 {

// The text in lines at word boundaries, measured in the font selected into
// dc: the first at most firstWidth wide, the others at most width. A word too
// long for its line is cut there, and what does not fit in maxLines ends the
// last one with "…".
std::vector<std::wstring> wrappedLines(HDC dc, std::wstring_view text, int firstWidth, int width, int maxLines);

// The status line: a control of its own (window class "TesviraStatus") that
// holds the whole status text (WM_SETTEXT, WM_GETTEXT) and draws it wrapped
// over at most kLines lines, centred in its height, the first line leaving
// room on the right for the run's counts beside it (setCountsRoom). The
// counts are one too, on one line from its left end (the window makes it as
// wide as they are, and a little more for the ink that a bold face draws past
// its glyphs' advance).
class StatusLine {
public:
    static constexpr const wchar_t* kClass = L"TesviraStatus";
    static constexpr int kLines = 2;
    enum class Kind { Status, Counts };

    StatusLine(HWND parent, int id, Kind kind = Kind::Status);
    ~StatusLine();
    StatusLine(const StatusLine&) = delete;
    StatusLine& operator=(const StatusLine&) = delete;

    HWND handle() const noexcept { return window_; }
    void setText(const std::wstring& text);
    std::wstring text() const;
    // Pixels at the first line's right end kept free.
    void setCountsRoom(int pixels);
    // How many lines the text takes now.
    int lineCount() const;

private:
    static LRESULT CALLBACK windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    std::vector<std::wstring> lines(HDC dc) const;
    void paint(HDC dc) const;

    HWND window_ = nullptr;
    Kind kind_;
    HFONT font_ = nullptr;
    int countsRoom_ = 0;
};

} // namespace tesvira::win32
