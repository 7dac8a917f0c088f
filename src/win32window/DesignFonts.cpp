/*
 * Makes the window's fonts and measures text in them. The face is chosen once, from the installed
 * candidates, and each font is then made in whole pixels from points and DPI. Fitting tries real
 * fonts from large to small and measures every line with textSize, the same function that gives
 * the line height.
 */
#include "win32window/DesignFonts.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace tesvira::win32 {
namespace {

// Called only for a face that matches, so one call is proof enough; returning 0 ends the
// enumeration.
int CALLBACK noteFace(const LOGFONTW*, const TEXTMETRICW*, DWORD, LPARAM found) {
    *reinterpret_cast<bool*>(found) = true;
    return 0;
}

bool faceInstalled(const wchar_t* face) {
    LOGFONTW wanted{};
    wanted.lfCharSet = DEFAULT_CHARSET;
    ::lstrcpynW(wanted.lfFaceName, face, LF_FACESIZE);
    bool found = false;
    HDC screen = ::GetDC(nullptr);
    ::EnumFontFamiliesExW(screen, &wanted, noteFace, reinterpret_cast<LPARAM>(&found), 0);
    ::ReleaseDC(nullptr, screen);
    return found;
}

std::wstring messageFontFace() {
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof(metrics);
    if (::SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof(metrics), &metrics, 0)) {
        return metrics.lfMessageFont.lfFaceName;
    }
    return L"MS Shell Dlg 2";
}

HFONT makeFont(int pixelHeight, bool bold) {
    LOGFONTW font{};
    // A negative height asks for the height of the characters; a positive one would mean the cell,
    // with its internal leading, and give smaller letters.
    font.lfHeight = -pixelHeight;
    font.lfWeight = bold ? FW_BOLD : FW_NORMAL;
    // Turkish letters whatever the system's code page.
    font.lfCharSet = DEFAULT_CHARSET;
    font.lfOutPrecision = OUT_TT_PRECIS;
    font.lfQuality = CLEARTYPE_QUALITY;
    font.lfPitchAndFamily = VARIABLE_PITCH | FF_SWISS;
    ::lstrcpynW(font.lfFaceName, designFace().c_str(), LF_FACESIZE);
    return ::CreateFontIndirectW(&font);
}

// 8 points at 96 DPI are 10.67, so 11 pixels; at 144 DPI they are 16. At least 1, because a height
// of 0 would let Windows choose its default.
int pixelsFor(double points, int dpi) { return std::max(1, static_cast<int>(std::lround(points * dpi / 72.0))); }

// Views into text, which must outlive them. "A \r\nB" gives "A" and "B"; an empty text gives one
// empty line, as does the end of a text after its last line feed.
std::vector<std::wstring_view> linesOf(std::wstring_view text) {
    std::vector<std::wstring_view> lines;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = text.find(L'\n', start);
        std::wstring_view line = text.substr(start, end == std::wstring_view::npos ? end : end - start);
        while (!line.empty() && (line.back() == L'\r' || line.back() == L' ')) line.remove_suffix(1);
        lines.push_back(line);
        if (end == std::wstring_view::npos) return lines;
        start = end + 1;
    }
}

} // namespace

const std::wstring& designFace() {
    static const std::wstring face = [] {
        for (const wchar_t* candidate : {L"Microsoft Sans Serif", L"Tahoma"}) {
            if (faceInstalled(candidate)) return std::wstring(candidate);
        }
        return messageFontFace();
    }();
    return face;
}

Font designFont(double points, bool bold, int dpi) { return Font(makeFont(pixelsFor(points, dpi), bold)); }

Font fittedFont(double points, bool bold, int dpi, std::wstring_view text, int width, int height) {
    const std::vector<std::wstring_view> lines = linesOf(text);
    const int smallest = pixelsFor(6, dpi);
    for (int pixels = pixelsFor(points, dpi);; --pixels) {
        Font font(makeFont(pixels, bold));
        // The smallest size is returned unmeasured, which ends the loop whatever the text; 6
        // points at 96 DPI are 8 pixels. A start at or below it is returned at once. A font that
        // is too large is deleted as its turn of the loop ends.
        if (pixels <= smallest) return font;
        bool fits = true;
        for (const std::wstring_view line : lines) fits = fits && textSize(font.get(), line).cx <= width;
        if (fits && height > 0) fits = lineHeight(font.get()) * static_cast<int>(lines.size()) <= height;
        if (fits) return font;
    }
}

SIZE textSize(HFONT font, std::wstring_view text) {
    SIZE size{0, 0};
    HDC screen = ::GetDC(nullptr);
    HGDIOBJ before = ::SelectObject(screen, font);
    if (!text.empty()) ::GetTextExtentPoint32W(screen, text.data(), static_cast<int>(text.size()), &size);
    TEXTMETRICW metrics{};
    ::GetTextMetricsW(screen, &metrics);
    size.cy = metrics.tmHeight;
    ::SelectObject(screen, before);
    ::ReleaseDC(nullptr, screen);
    return size;
}

int lineHeight(HFONT font) { return textSize(font, {}).cy; }

} // namespace tesvira::win32
