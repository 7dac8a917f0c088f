#pragma once

// What the window driver (WindowDriver.cpp) and its hook (DriverHook.cpp),
// which runs inside the window's process, share: a named memory block per
// driver process, in which the driver writes its request and the hook its
// answer, and a named event the hook sets once the answer is written.

#include <string>
#include <windows.h>

namespace driver {

// Posted to the main window; the hook takes it out of the window's queue.
// wParam: the driver's process id, which names the block and the event.
inline UINT askMessage() { return RegisterWindowMessageW(L"TesviraWindowDriverAsk"); }

inline std::wstring blockName(DWORD driverProcess) {
    return L"Local\\TesviraWindowDriver-" + std::to_wstring(driverProcess);
}
inline std::wstring doneName(DWORD driverProcess) {
    return L"Local\\TesviraWindowDriverDone-" + std::to_wstring(driverProcess);
}

enum class Request : LONG {
    // The main window's children: per control a line of tab-separated
    // fields (see DriverHook.cpp).
    Controls = 1,
    // Gives the keyboard focus to the control `control` (the user's click
    // into it, without the mouse).
    Focus = 2,
};

constexpr DWORD kAnswerChars = 30000;

struct Block {
    Request request;
    LONG control;
    LONG answered;
    wchar_t answer[kAnswerChars];
};

} // namespace driver
