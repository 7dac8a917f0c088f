/*
 * Converts the design's 96 DPI sizes to the DPI of a window or the system. The newer user32
 * functions are looked up once, at their first use, and each has an older call to fall back on.
 */
#include "win32window/Dpi.h"

namespace tesvira::win32 {
namespace {

// Taken from user32 at run time: Windows 7 and 8 lack them.
template <typename Function>
Function user32Function(const char* name) {
    HMODULE user32 = ::GetModuleHandleW(L"user32.dll");
    if (!user32) return nullptr;
    return reinterpret_cast<Function>(reinterpret_cast<void*>(::GetProcAddress(user32, name)));
}

using GetDpiForWindowFunction = UINT(WINAPI*)(HWND);
using AdjustWindowRectExForDpiFunction = BOOL(WINAPI*)(LPRECT, DWORD, BOOL, DWORD, UINT);

} // namespace

int systemDpi() {
    HDC screen = ::GetDC(nullptr);
    const int dpi = screen ? ::GetDeviceCaps(screen, LOGPIXELSY) : kDesignDpi;
    if (screen) ::ReleaseDC(nullptr, screen);
    return dpi > 0 ? dpi : kDesignDpi;
}

int dpiOf(HWND window) {
    static const auto getDpiForWindow = user32Function<GetDpiForWindowFunction>("GetDpiForWindow");
    if (getDpiForWindow && window) {
        const UINT dpi = getDpiForWindow(window);
        if (dpi > 0) return static_cast<int>(dpi);
    }
    return systemDpi();
}

// Edges are scaled, not widths, so rectangles that share an edge in the design still share it
// afterwards: an edge at 7 becomes 9 at 120 DPI in both.
RECT scaled(const RECT& design, int dpi) {
    return RECT{scaled(design.left, dpi), scaled(design.top, dpi), scaled(design.right, dpi),
                scaled(design.bottom, dpi)};
}

RECT windowRectFor(int clientWidth, int clientHeight, DWORD style, DWORD exStyle, int dpi) {
    static const auto adjustForDpi = user32Function<AdjustWindowRectExForDpiFunction>("AdjustWindowRectExForDpi");
    // The frame grows outwards from the client area, so left and top usually end up negative; the
    // outer width is right minus left.
    RECT rect{0, 0, clientWidth, clientHeight};
    if (!adjustForDpi || !adjustForDpi(&rect, style, FALSE, exStyle, static_cast<UINT>(dpi))) {
        ::AdjustWindowRectEx(&rect, style, FALSE, exStyle);
    }
    return rect;
}

} // namespace tesvira::win32
