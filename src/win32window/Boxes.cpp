/*
 * Shows the program's message boxes and answers them from code while they wait. Each box looks up
 * the owner window afresh when it opens. A question also learns its own window through a thread
 * hook, and buttons are pressed by posted messages, so the waiting MessageBoxW call returns by
 * itself.
 */
#include "win32window/Boxes.h"

#include "win32window/WideText.h"

#include <atomic>
#include <cwchar>
#include <vector>

namespace tesvira::win32 {
namespace {

std::atomic<HWND> owner{nullptr};

// A handle whose window is gone counts as no owner, so the box still opens, only without one.
HWND liveOwner() {
    HWND window = owner.load();
    return window && ::IsWindow(window) ? window : nullptr;
}

bool isDialog(HWND window) {
    wchar_t name[16] = {};
    ::GetClassNameW(window, name, 16);
    return std::wcscmp(name, L"#32770") == 0;
}

// Notes the first box that the question creates.
thread_local HWND* questionBox = nullptr;
thread_local HHOOK questionHook = nullptr;

// Windows calls this as a window of the thread is being created. The next hook's result is passed
// on, because a nonzero result here would stop the creation.
LRESULT CALLBACK noteQuestionBox(int code, WPARAM wParam, LPARAM lParam) {
    if (code == HCBT_CREATEWND && questionBox && !*questionBox && isDialog(reinterpret_cast<HWND>(wParam))) {
        *questionBox = reinterpret_cast<HWND>(wParam);
    }
    return ::CallNextHookEx(questionHook, code, wParam, lParam);
}

BOOL CALLBACK collectDialog(HWND window, LPARAM found) {
    if (::IsWindowVisible(window) && isDialog(window)) reinterpret_cast<std::vector<HWND>*>(found)->push_back(window);
    return TRUE;
}

} // namespace

void setBoxOwner(HWND window) noexcept { owner.store(window); }

HWND boxOwner() noexcept { return liveOwner(); }

void ScreenMessageBox::show(const std::string& text, const std::string& title) {
    ::MessageBoxW(liveOwner(), wide(text).c_str(), wide(title).c_str(), MB_OK | MB_APPLMODAL);
}

void ErrorBox::report(const std::string& text, const std::string& title) {
    ::MessageBoxW(liveOwner(), wide(text).c_str(), wide(title).c_str(), MB_OK | MB_ICONERROR | MB_APPLMODAL);
}

bool askYesNo(const std::string& text, const std::string& title, HWND* opened) {
    *opened = nullptr;
    // Questions can nest: the outer question's pointer and hook are kept here and put back once
    // the inner one is answered.
    HWND* const outerBox = questionBox;
    HHOOK const outerHook = questionHook;
    questionBox = opened;
    questionHook = ::SetWindowsHookExW(WH_CBT, noteQuestionBox, nullptr, ::GetCurrentThreadId());
    const int answer =
        ::MessageBoxW(liveOwner(), wide(text).c_str(), wide(title).c_str(), MB_YESNO | MB_DEFBUTTON2 | MB_APPLMODAL);
    if (questionHook) ::UnhookWindowsHookEx(questionHook);
    questionBox = outerBox;
    questionHook = outerHook;
    *opened = nullptr;
    return answer == IDYES;
}

void pressBoxButton(HWND box, int button) noexcept {
    if (!box || !::IsWindow(box)) return;
    ::PostMessageW(box, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED),
                   reinterpret_cast<LPARAM>(::GetDlgItem(box, button)));
}

// The boxes are collected first and answered afterwards. A box that has an IDYES button is taken
// for a question. With cancelled null, no box is cancelled.
bool confirmThreadBoxes(HWND cancelled) noexcept {
    std::vector<HWND> boxes;
    try {
        ::EnumThreadWindows(::GetCurrentThreadId(), collectDialog, reinterpret_cast<LPARAM>(&boxes));
    } catch (...) {
        return false;
    }
    for (HWND box : boxes) {
        if (box == cancelled) {
            pressBoxButton(box, IDCANCEL);
        } else if (::GetDlgItem(box, IDYES)) {
            pressBoxButton(box, IDYES);
        } else {
            pressBoxButton(box, IDOK);
        }
    }
    return !boxes.empty();
}

} // namespace tesvira::win32
