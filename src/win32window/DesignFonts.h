#pragma once

#include "win32window/Win32.h"

#include <string>
#include <string_view>

namespace tesvira::win32 {

// A font the window made, deleted with it.
class Font {
public:
    Font() = default;
    explicit Font(HFONT handle) : handle_(handle) {}
    ~Font() { reset(); }
    Font(Font&& other) noexcept : handle_(other.handle_) { other.handle_ = nullptr; }
    Font& operator=(Font&& other) noexcept {
        if (this != &other) {
            reset();
            handle_ = other.handle_;
            other.handle_ = nullptr;
        }
        return *this;
    }
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

    HFONT get() const noexcept { return handle_; }
    void reset() noexcept {
        if (handle_) ::DeleteObject(handle_);
        handle_ = nullptr;
    }

private:
    HFONT handle_ = nullptr;
};

// The face that stands for the design's "MS Sans Serif": "Microsoft Sans
// Serif", its TrueType outline with the same widths, which every Windows
// since 2000 has, so that the design's sizes fit its texts and they stay
// sharp at any DPI (the bitmap "MS Sans Serif" has only a few pixel sizes);
// where it is missing (Wine), "Tahoma", the dialog font of Windows 2000 to 7,
// of close widths; else the face of the system's message font.
const std::wstring& designFace();

// The design face at this size in points and weight, for this DPI.
Font designFont(double points, bool bold, int dpi);

// The design face at the largest size up to `points` (made smaller by a
// pixel at a time, down to 6 points) at which every line of text (lines
// broken by CR LF, each without its trailing spaces) is at most `width`
// pixels wide and, with a height above 0, all lines together at most
// `height` high; what a face wider or taller than the design's needs to fit
// the design's places.
Font fittedFont(double points, bool bold, int dpi, std::wstring_view text, int width, int height = 0);

// The size of a line of text in this font; its height the font's line
// height even for an empty text.
SIZE textSize(HFONT font, std::wstring_view text);
int lineHeight(HFONT font);

} // namespace tesvira::win32
