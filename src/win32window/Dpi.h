#pragma once

#include "win32window/Win32.h"

namespace tesvira::win32 {

// The window's sizes are given in pixels at 96 DPI, the design's; on a screen
// of another DPI (125 %: 120, 150 %: 144) they are scaled to it. The program
// declares itself DPI-aware in its manifest (per monitor on Windows 10 and
// later, system-wide on Windows 7 and 8), so Windows does not stretch its
// bitmap.
constexpr int kDesignDpi = 96;

// The DPI of the screen the window is on (GetDpiForWindow, Windows 10 1607
// and later), else the system's, which a system-aware program is drawn at.
int dpiOf(HWND window);
int systemDpi();

inline int scaled(int designPixels, int dpi) { return MulDiv(designPixels, dpi, kDesignDpi); }
RECT scaled(const RECT& design, int dpi);

// The outer rectangle of a window whose client area is this wide and high at
// this DPI, the frame that style and exStyle give included (AdjustWindowRectExForDpi
// where Windows has it, else AdjustWindowRectEx at the system's DPI); its top
// left at (0, 0) before the frame.
RECT windowRectFor(int clientWidth, int clientHeight, DWORD style, DWORD exStyle, int dpi);

} // namespace tesvira::win32
