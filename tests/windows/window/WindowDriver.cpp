// window_driver.exe: drives Tesvira's window (tesvira.exe) from a second
// program as a user would, under Wine or Windows, for
// tests/windows/window_test.sh. One command per call, its results on standard
// output as UTF-8 lines ("key=value", or "PASS: ..." / "FAIL: ..." for
// check-window); exit status 0 when it did what was asked, 1 when not (a
// timeout, a failed check), 2 for a usage error.
//
//   window_driver check-window DPI     the window's frame, client area, place,
//                                      fonts, tab order and that no text is
//                                      cut off, at DPI (96, 120, 144)
//   window_driver check-texts DPI      that no text shown now is cut off
//   window_driver wait-window SECONDS  until the main window shows
//   window_driver wait-gone SECONDS    until it is gone (the program ended)
//   window_driver wait-text ID SECONDS TEXT   until control ID's text is TEXT
//   window_driver wait-enabled ID 0|1 SECONDS
//   window_driver state                the controls' texts, the button's state,
//                                      the progress, the open list
//   window_driver type TEXT            typed into the chooser (WM_CHAR)
//   window_driver key NAME [ID]        delete, up, down, left, right, enter,
//                                      escape, tab, back into the chooser (or ID)
//   window_driver ctrl LETTER          Ctrl+LETTER as keyboard input
//                                      (SendInput) into the chooser
//   window_driver focus ID             the keyboard focus to control ID
//   window_driver press ID             a click on button ID (BM_CLICK, posted)
//   window_driver close                the title bar's close button
//   window_driver end-session SECONDS  log-off: WM_QUERYENDSESSION, then
//                                      WM_ENDSESSION, waiting for its return
//   window_driver wait-box SECONDS     until a box of the program shows: its
//                                      title, text, buttons, icon, owner
//   window_driver answer BUTTON [TEXT] BUTTON (ok, cancel, yes, no) of the open
//                                      box, TEXT typed into its edit first;
//                                      returns once the box is gone
//   window_driver rect [box]           the main window's (or the box's) place
//                                      on the screen: x y width height

#include "DriverReport.h"

#include <algorithm>
#include <cmath>
#include <commctrl.h>
#include <cstdlib>
#include <cstring>
#include <cwctype>
#include <optional>
#include <string>
#include <vector>

namespace {

// The ids by which the driver finds the main window's children, through GetDlgItem and in the
// hook's report; they have to equal the ids the window itself assigns. check-window looks up the
// eight from kExplanation to kProgress and fails for one that is absent.
constexpr int kExplanation = 1001;
constexpr int kChooserCaption = 1002;
constexpr int kChooser = 1003;
constexpr int kChooserButton = 1004;
constexpr int kUpdate = 1005;
constexpr int kStatus = 1006;
constexpr int kCounts = 1007;
constexpr int kProgress = 1008;
// Looked up inside a box, not in the main window: printBox takes its presence as the sign of a box
// that asks for a password, and answerBox types into it.
constexpr int kPasswordEdit = 1101;
constexpr int kBoxText = 0xFFFF;

// ---- output ------------------------------------------------------------

std::string utf8(const std::wstring& text) {
    // WideCharToMultiByte fails for a length of 0, so an empty text is answered before it.
    if (text.empty()) return {};
    // The first call, without a buffer, returns the bytes needed. The length is passed explicitly,
    // so no terminating null is counted or written: "Güncelle", 8 characters, gives 9 bytes, as ü
    // takes two.
    const int size =
        WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    std::string bytes(static_cast<size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), bytes.data(), size, nullptr, nullptr);
    return bytes;
}

// The bytes go straight to the handle with WriteFile, past the C runtime's text mode and code
// page, so the UTF-8 and the single \n arrive unchanged in a pipe or file.
void out(const std::wstring& line) {
    const std::string bytes = utf8(line) + "\n";
    DWORD written = 0;
    WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
}

// Line breaks and tabs of a text as \r, \n and \t: one line of output.
std::wstring escaped(const std::wstring& text) {
    // A backslash is copied unchanged here, while the hook's function of the same name doubles it:
    // this text is printed for reading and not parsed back by unescaped.
    std::wstring result;
    for (wchar_t c : text) {
        if (c == L'\r') {
            result += L"\\r";
        } else if (c == L'\n') {
            result += L"\\n";
        } else if (c == L'\t') {
            result += L"\\t";
        } else {
            result += c;
        }
    }
    return result;
}

// Undoes the hook's escaping and decodes the TEXT of wait-text. The backslash and its follower are
// consumed as a pair, so a doubled backslash before t gives one backslash and a t, not a tab.
// Another character after a backslash stands for itself, and a lone backslash at the end is kept.
std::wstring unescaped(const std::wstring& text) {
    std::wstring result;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == L'\\' && i + 1 < text.size()) {
            const wchar_t next = text[++i];
            result += next == L'r' ? L'\r' : next == L'n' ? L'\n' : next == L't' ? L'\t' : next;
        } else {
            result += text[i];
        }
    }
    return result;
}

// Raised by check and turned into the exit status by checkWindow and checkTexts. It is not reset,
// which works because a call of the program runs one command.
int failures = 0;

// Prints a line whether or not the check holds, so the text in what has to state the expectation
// and read properly after both PASS and FAIL. A failure does not stop the caller; the later checks
// still run.
void check(bool ok, const std::wstring& what) {
    out((ok ? L"PASS: " : L"FAIL: ") + what);
    if (!ok) ++failures;
}

// ---- windows -----------------------------------------------------------

std::wstring classOf(HWND window) {
    // Zeroed first, so a window that has gone meanwhile gives an empty class name, which matches
    // none of the classes compared with it.
    wchar_t name[128] = {};
    GetClassNameW(window, name, 128);
    return name;
}

// Reads a text across the process boundary, which works because Windows copies the WM_GETTEXT
// buffer itself. The timeouts keep a hung window from hanging the driver. A null window, a timeout
// and an empty text give the same empty result.
std::wstring textOf(HWND window) {
    if (!window) return {};
    DWORD_PTR length = 0;
    if (!SendMessageTimeoutW(window, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, 5000, &length)) return {};
    // One more than the length, for the null that WM_GETTEXT writes: "Tesvira" needs a buffer of 8
    // and reports 7 copied.
    std::wstring text(length + 1, L'\0');
    DWORD_PTR got = 0;
    SendMessageTimeoutW(window, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()), SMTO_ABORTIFHUNG, 5000,
                        &got);
    // The text may have changed between the two messages, and a second message that timed out
    // leaves got at 0; the smaller number keeps unread buffer out of the result.
    text.resize(std::min<size_t>(got, length));
    return text;
}

// The main window, once created (it may still be hidden while the
// start-up's error report shows).
HWND mainWindow() { return FindWindowW(L"TesviraWindow", nullptr); }

DWORD processOf(HWND window) {
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    return process;
}

// Polls about every 50 ms. The condition is tested before the clock, so 0 seconds still tests
// once, and a condition that comes true during the last sleep still counts. Time spent inside the
// condition, such as a message's timeout, can carry the wait past its end.
template <typename Condition>
bool waitFor(double seconds, Condition condition) {
    const ULONGLONG end = GetTickCount64() + static_cast<ULONGLONG>(seconds * 1000);
    for (;;) {
        if (condition()) return true;
        if (GetTickCount64() >= end) return false;
        Sleep(50);
    }
}

// The program's boxes: its visible top-level dialogs (#32770).
struct BoxSearch {
    // The caller fills in process; found stays null unless the enumeration meets a match.
    DWORD process;
    HWND found;
};

// Returning FALSE ends EnumWindows, so the first match is kept. #32770 is the system's class for
// dialogs, message boxes included, in whatever program, hence the comparison of the process;
// hidden dialogs do not count as open.
BOOL CALLBACK findBox(HWND window, LPARAM data) {
    auto* search = reinterpret_cast<BoxSearch*>(data);
    if (processOf(window) == search->process && IsWindowVisible(window) && classOf(window) == L"#32770") {
        search->found = window;
        return FALSE;
    }
    return TRUE;
}

// main serves just to name the process: the box is found even if another window owns it or the
// main window is still hidden. A null main gives null, so callers may pass mainWindow() unchecked.
HWND openBox(HWND main) {
    if (!main) return nullptr;
    BoxSearch search{processOf(main), nullptr};
    EnumWindows(findBox, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// The chooser's drop-down list, when it shows.
struct ListSearch {
    DWORD process;
    HWND found;
};

// The list is looked for among the top-level windows, not among the main window's children. One
// that exists but is hidden counts as closed.
BOOL CALLBACK findList(HWND window, LPARAM data) {
    auto* search = reinterpret_cast<ListSearch*>(data);
    if (processOf(window) == search->process && IsWindowVisible(window) && classOf(window) == L"TesviraChooserList") {
        search->found = window;
        return FALSE;
    }
    return TRUE;
}

// Unlike openBox, this does not test main, which must be a window; state makes sure of it first.
HWND openList(HWND main) {
    ListSearch search{processOf(main), nullptr};
    EnumWindows(findList, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// GetFocus answers for the calling thread alone, so the focus is asked of the thread that owns the
// main window. The result may lie in a box of the same thread, which is why answerBox tests
// IsChild before it says that the main window has the focus.
HWND focusOf(HWND main) {
    GUITHREADINFO info{};
    info.cbSize = sizeof info;
    if (!GetGUIThreadInfo(GetWindowThreadProcessId(main, nullptr), &info)) return nullptr;
    return info.hwndFocus;
}

// ---- the hook inside the window's process --------------------------------

HMODULE hookLibrary() {
    // The initialiser runs once per process, and a failed load is remembered as well. The library
    // is sought beside the driver's own program, so the current folder does not matter: resizing
    // to the last separator plus one keeps "C:\t\" of "C:\t\window_driver.exe".
    static HMODULE library = [] {
        wchar_t path[MAX_PATH] = {};
        GetModuleFileNameW(nullptr, path, MAX_PATH);
        std::wstring folder(path);
        folder.resize(folder.find_last_of(L"\\/") + 1);
        return LoadLibraryW((folder + L"window_driver_hook.dll").c_str());
    }();
    return library;
}

// Runs one request inside the window's process: the block is filled, the hook set on the window's
// thread, the message posted and the event awaited. nullopt means that no answer came; an empty
// string is an answer. The driver's three parts must share one bitness with the window's program,
// or Windows cannot load the hook there.
std::optional<std::wstring> askWindow(HWND main, driver::Request request, LONG control = 0) {
    HMODULE library = hookLibrary();
    if (!library) return std::nullopt;
    // In a 32-bit build the exported __stdcall name can carry the size of its arguments, here
    // three of 4 bytes, which makes 12. A 64-bit build exports the plain name.
    FARPROC found = GetProcAddress(library, "driverHook@12");
    if (!found) found = GetProcAddress(library, "driverHook");
    HOOKPROC hook = nullptr;
    static_assert(sizeof hook == sizeof found);
    // Copying the bytes avoids a cast between unrelated function pointer types. A name that was
    // not found stays null through the copy and is caught by the next test.
    std::memcpy(&hook, &found, sizeof hook);
    if (!hook) return std::nullopt;
    const DWORD self = GetCurrentProcessId();
    // The hook opens the block and the event by name and does not create them, so both must exist
    // before the message is posted. The names hold this process's id, which travels in the
    // message's wParam; two drivers at work therefore do not share a block.
    HANDLE mapping = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, sizeof(driver::Block),
                                        driver::blockName(self).c_str());
    // Manual reset and unsignalled at first: an answer that comes before the wait begins is not
    // lost.
    HANDLE done = CreateEventW(nullptr, TRUE, FALSE, driver::doneName(self).c_str());
    std::optional<std::wstring> result;
    if (mapping && done) {
        auto* block =
            static_cast<driver::Block*>(MapViewOfFile(mapping, FILE_MAP_ALL_ACCESS, 0, 0, sizeof(driver::Block)));
        if (block) {
            block->request = request;
            block->control = control;
            block->answered = 0;
            // WH_GETMESSAGE sees messages as the thread takes them from its queue. So the hook is
            // set before the message goes out, and the message is posted: a sent one would bypass
            // the queue and the hook.
            HHOOK handle = SetWindowsHookExW(WH_GETMESSAGE, hook, library, GetWindowThreadProcessId(main, nullptr));
            if (handle) {
                PostMessageW(main, driver::askMessage(), self, 0);
                // The event alone is no proof: the hook also sets it when it opened the block but
                // could not map it, and answered is then still 0.
                if (WaitForSingleObject(done, 10000) == WAIT_OBJECT_0 && block->answered) {
                    // Copied into a string of its own before the block is unmapped below. The hook
                    // ends its answer with a null, which bounds the copy.
                    result = std::wstring(block->answer);
                }
                UnhookWindowsHookEx(handle);
            }
            UnmapViewOfFile(block);
        }
    }
    if (done) CloseHandle(done);
    if (mapping) CloseHandle(mapping);
    return result;
}

// One control's line of the hook's report, parsed. The order of the fields is fixed by controlLine
// in the hook and by the indexes in controlsOf; the two must change together.
struct Control {
    int id = 0;
    std::wstring className;
    DWORD style = 0;
    bool visible = false;
    RECT place{};
    bool hasFont = false;
    std::wstring faceAsked;
    std::wstring face;
    int em = 0;
    int weight = 0;
    bool italic = false;
    SIZE single{};
    SIZE wrapped{};
    // The width left for the text when a control above covers its right.
    LONG freeWidth = 0;
    std::wstring text;
};

// Empty fields are kept, n separators giving n + 1 fields. That holds the indexes steady for a
// control without text, whose line ends in a tab, and it yields one empty line after the report's
// last line break.
std::vector<std::wstring> split(const std::wstring& line, wchar_t separator) {
    std::vector<std::wstring> fields;
    size_t start = 0;
    for (;;) {
        const size_t end = line.find(separator, start);
        fields.push_back(line.substr(start, end == std::wstring::npos ? std::wstring::npos : end - start));
        if (end == std::wstring::npos) return fields;
        start = end + 1;
    }
}

// Stops at the first character that is not a digit, and gives 0 for a text that does not begin
// with a number.
long number(const std::wstring& text) { return std::wcstol(text.c_str(), nullptr, 10); }

// The tips the window's tooltips hold (the chooser's whole group name).
std::vector<std::wstring> tips;

// Asks the hook anew with each call and replaces tips as well as building the list. checkTextFits
// reads tips, so it has to work on the controls of the latest call.
std::optional<std::vector<Control>> controlsOf(HWND main) {
    const std::optional<std::wstring> answer = askWindow(main, driver::Request::Controls);
    if (!answer) return std::nullopt;
    std::vector<Control> controls;
    tips.clear();
    for (const std::wstring& line : split(*answer, L'\n')) {
        const std::vector<std::wstring> f = split(line, L'\t');
        if (f.size() == 2 && f[0] == L"tooltip") {
            tips.push_back(unescaped(f[1]));
            continue;
        }
        // Drops the empty line after the last line break, and a line left short where the hook cut
        // an answer too long for the block.
        if (f.size() < 20) continue;
        Control c;
        c.id = static_cast<int>(number(f[0]));
        c.className = f[1];
        // Read as unsigned, as the hook writes it: long has 32 bits on Windows, so a style with
        // the top bit set, 2147483648 or more, would not fit wcstol.
        c.style = static_cast<DWORD>(std::wcstoul(f[2].c_str(), nullptr, 10));
        c.visible = f[3] == L"1";
        // The hook gives a position and a size, a RECT holds edges: x 10 and width 100 become left
        // 10 and right 110, the first column outside the control.
        c.place = {number(f[4]), number(f[5]), number(f[4]) + number(f[6]), number(f[5]) + number(f[7])};
        c.hasFont = f[8] == L"1";
        c.faceAsked = unescaped(f[9]);
        c.face = unescaped(f[10]);
        c.em = static_cast<int>(number(f[11]));
        c.weight = static_cast<int>(number(f[12]));
        c.italic = f[13] == L"1";
        c.single = {number(f[14]), number(f[15])};
        c.wrapped = {number(f[16]), number(f[17])};
        c.freeWidth = number(f[18]);
        c.text = unescaped(f[19]);
        controls.push_back(c);
    }
    return controls;
}

// ---- input -------------------------------------------------------------

struct KeyName {
    const wchar_t* name;
    UINT key;
    // Set for the keys whose scan codes the numeric keypad shares, such as Delete and the arrows;
    // the flag tells the separate keys from those of the keypad.
    bool extended;
};

constexpr KeyName kKeys[] = {
    {L"delete", VK_DELETE, true},  {L"up", VK_UP, true},       {L"down", VK_DOWN, true},
    {L"left", VK_LEFT, true},      {L"right", VK_RIGHT, true}, {L"enter", VK_RETURN, false},
    {L"escape", VK_ESCAPE, false}, {L"tab", VK_TAB, false},    {L"back", VK_BACK, false},
};

// Builds the lParam a real keyboard message has: repeat count 1 in the low word, the scan code
// from bit 16, the extended flag in bit 24, and for a release bits 30 and 31 (was down, is going
// up). Delete, scan code 0x53, gives 0x01530001 when pressed and 0xC1530001 when released.
LPARAM keyData(UINT key, bool extended, bool up) {
    LPARAM data = 1 | (static_cast<LPARAM>(MapVirtualKeyW(key, MAPVK_VK_TO_VSC)) << 16);
    if (extended) data |= 1 << 24;
    if (up) data |= static_cast<LPARAM>(3u << 30);
    return data;
}

// Posted, so the keys pass through the window's message loop, where Tab can be turned into a
// change of focus and WM_KEYDOWN into characters. The call returns before they are handled, and
// the thread's key state does not change, which is why ctrlKey uses SendInput instead.
void postKey(HWND target, UINT key, bool extended) {
    PostMessageW(target, WM_KEYDOWN, key, keyData(key, extended, false));
    PostMessageW(target, WM_KEYUP, key, keyData(key, extended, true));
}

// ---- the window's checks -------------------------------------------------

int scaled(int pixels, int dpi) { return MulDiv(pixels, dpi, 96); }

std::wstring describe(const RECT& r) {
    return std::to_wstring(r.right - r.left) + L" x " + std::to_wstring(r.bottom - r.top);
}

// The pointer leads into the caller's vector and holds while that vector lives unchanged. Null
// when the id is missing.
const Control* byId(const std::vector<Control>& controls, int id) {
    for (const Control& c : controls) {
        if (c.id == id) return &c;
    }
    return nullptr;
}

// Whether the control wraps its text onto more lines (a static text that
// breaks words, a multi-line button, the status line).
bool wraps(const Control& c) {
    // These two count as wrapping whatever their class and style say.
    if (c.id == kStatus || c.id == kExplanation) return true;
    if (_wcsicmp(c.className.c_str(), L"Static") == 0) {
        // The static's type is a number in the low bits, not a set of flags, so it is masked out
        // and compared. Types such as SS_LEFTNOWORDWRAP fall out here, and the ellipsis styles
        // keep a text on one line.
        const DWORD type = c.style & SS_TYPEMASK;
        return (type == SS_LEFT || type == SS_CENTER || type == SS_RIGHT) && !(c.style & SS_ENDELLIPSIS) &&
               !(c.style & SS_PATHELLIPSIS) && !(c.style & SS_WORDELLIPSIS);
    }
    if (_wcsicmp(c.className.c_str(), L"Button") == 0) return (c.style & BS_MULTILINE) != 0;
    return false;
}

// Room the control leaves its text inside its client area: a button's edge
// and focus frame; the chooser's margins and the magnifying-glass button
// over its right end.
SIZE room(const Control& c, const std::vector<Control>& controls) {
    // Starts from the smaller of the width left free by the controls above and the control's own
    // width.
    SIZE inner{std::min(c.freeWidth, c.place.right - c.place.left), c.place.bottom - c.place.top};
    if (_wcsicmp(c.className.c_str(), L"Button") == 0) {
        // Taken from both sides: with an edge of 2 pixels, 2 * (2 + 1) = 6 are lost in each
        // direction.
        inner.cx -= 2 * (GetSystemMetrics(SM_CXEDGE) + 1);
        inner.cy -= 2 * (GetSystemMetrics(SM_CYEDGE) + 1);
    } else if (c.id == kChooser) {
        inner.cx -= 2;
        for (const Control& button : controls) {
            RECT both{};
            if (button.id == kChooserButton && button.visible && IntersectRect(&both, &button.place, &c.place)) {
                // The button limits the text wherever it stands in the z-order. A chooser 200 wide
                // at x 10 begins with 198; a button at x 190 leaves 190 - 10 - 2 = 178.
                inner.cx = std::min(inner.cx, button.place.left - c.place.left - 2);
            }
        }
    }
    return inner;
}

// The text shows whole: on one line within the width, or, where the
// control wraps, broken at its width within its height. A group name too long
// for the chooser shows whole in the chooser's tooltip.
void checkTextFits(const Control& c, const std::vector<Control>& controls, const std::wstring& at) {
    // Hidden controls and empty texts are passed over without a PASS line, and the progress bar's
    // text is no caption to be read.
    if (!c.visible || c.text.empty() || c.id == kProgress) return;
    const SIZE inner = room(c, controls);
    const bool oneLine = c.single.cx <= inner.cx && c.single.cy <= inner.cy;
    const bool broken = wraps(c) && c.wrapped.cx <= inner.cx && c.wrapped.cy <= inner.cy;
    // Too long a group name is no failure as long as a tooltip holds exactly the same text; its
    // height must still fit, since a tooltip does not help against letters cut at the top or
    // bottom.
    if (c.id == kChooser && !oneLine) {
        const bool tipped = std::find(tips.begin(), tips.end(), c.text) != tips.end();
        check(tipped && c.single.cy <= inner.cy,
              at + L": the chooser's \"" + c.text + L"\", too long for it, shows whole in its tooltip");
        return;
    }
    std::wstring what = at + L": control " + std::to_wstring(c.id) + L" shows \"" + escaped(c.text) + L"\" whole";
    // The sizes are added for a failure alone, so that the line shows by how much the text misses
    // its place.
    if (!(oneLine || broken)) {
        what += L" (needs " + std::to_wstring(c.single.cx) + L" x " + std::to_wstring(c.single.cy) + L" on one line" +
                (wraps(c) ? L", " + std::to_wstring(c.wrapped.cx) + L" x " + std::to_wstring(c.wrapped.cy) + L" wrapped"
                          : std::wstring()) +
                L"; has " + std::to_wstring(inner.cx) + L" x " + std::to_wstring(inner.cy) + L")";
    }
    check(oneLine || broken, what);
}

// fitted: the window may take the font a pixel smaller so that a fixed
// text fits its place (the explanatory text, the chooser's caption).
void checkFont(const std::vector<Control>& controls, int id, int points, bool bold, bool fitted, const std::wstring& at,
               int dpi) {
    // A missing control is passed over here because checkWindow has already reported it by its id.
    const Control* c = byId(controls, id);
    if (!c) return;
    // A point is 1/72 inch, and MulDiv rounds to the nearest: 10 points are 13 pixels at 96 DPI
    // (13.33), 17 at 120 (16.67) and 20 at 144. The hook's em leaves out the internal leading, so
    // it is comparable with this.
    const int em = MulDiv(points, dpi, 72);
    check(c->em == em || (fitted && c->em == em - 1), at + L": control " + std::to_wstring(id) + L" " +
                                                          std::to_wstring(points) + L" points (" + std::to_wstring(em) +
                                                          L" px" + (fitted ? L", or a pixel less to fit" : L"") +
                                                          L"), has " + std::to_wstring(c->em));
    check((c->weight >= FW_BOLD) == bold, at + L": control " + std::to_wstring(id) + (bold ? L" bold" : L" not bold") +
                                              L" (weight " + std::to_wstring(c->weight) + L")");
    check(!c->italic, at + L": control " + std::to_wstring(id) + L" upright");
}

// The window's client area as the screen shows it, 32-bit pixels top down.
std::vector<DWORD> screenPixels(HWND main, const RECT& client) {
    // Copies from the screen and not from the window, to judge what a user sees; whatever lies
    // over the window is therefore in the picture too. An empty result means that the copy failed,
    // and both callers report it as a failed check.
    POINT origin{0, 0};
    ClientToScreen(main, &origin);
    std::vector<DWORD> pixels;
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = client.right;
    // A negative height asks for rows from the top down. With 32 bits a pixel the rows have no
    // padding, so pixel (x, y) is found at y * width + x.
    info.bmiHeader.biHeight = -client.bottom;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (bitmap && bits) {
        HGDIOBJ old = SelectObject(memory, bitmap);
        if (BitBlt(memory, 0, 0, client.right, client.bottom, screen, origin.x, origin.y, SRCCOPY)) {
            // GDI may hold drawing calls back in a batch; the copy must be finished before the
            // bitmap's memory is read directly.
            GdiFlush();
            const DWORD* first = static_cast<const DWORD*>(bits);
            pixels.assign(first, first + static_cast<size_t>(client.right) * static_cast<size_t>(client.bottom));
        }
        // The bits belong to the bitmap, so they are copied out above before it goes, and a bitmap
        // must be out of the device context before it can be deleted.
        SelectObject(memory, old);
        DeleteObject(bitmap);
    }
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    return pixels;
}

// The face colour behind the controls, and the explanatory text red.
void checkColours(HWND main, const RECT& client, const Control* explanation, int dpi, const std::wstring& at) {
    const std::vector<DWORD> pixels = screenPixels(main, client);
    check(!pixels.empty(), at + L": the window's pixels read from the screen");
    if (pixels.empty()) return;
    // Does not check its range: x and y must lie inside the client area, which is why the loops
    // below clip the control's rectangle to it.
    auto pixel = [&](LONG x, LONG y) { return pixels[static_cast<size_t>(y) * client.right + x]; };
    // Right of every control, between the explanatory text and the chooser's
    // caption.
    const DWORD face = GetSysColor(COLOR_BTNFACE);
    // The row is given for 96 DPI and scaled: 132 becomes 165 at 120 DPI and 198 at 144. If the
    // layout moves a control to this spot, the check reads that control and not the background.
    const DWORD behind = pixel(client.right - 3, scaled(132, dpi));
    // A COLORREF has red in its lowest byte, a pixel of the bitmap has blue there, so the colour
    // is put together anew: pure red is 0x0000FF in the one and 0xFF0000 in the other. The pixel's
    // top byte has no meaning and is masked off.
    const DWORD wanted = (GetRValue(face) << 16) | (GetGValue(face) << 8) | GetBValue(face);
    check((behind & 0xFFFFFF) == wanted, at + L": the background in the system's face colour");
    if (!explanation) return;
    long red = 0;
    for (LONG y = std::max(0L, explanation->place.top); y < std::min(client.bottom, explanation->place.bottom); ++y) {
        for (LONG x = std::max(0L, explanation->place.left); x < std::min(client.right, explanation->place.right);
             ++x) {
            const DWORD p = pixel(x, y);
            const int r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
            // Counts strong red and leaves out most of the smoothed edges: (255, 0, 0) counts,
            // while red mixed half and half with a grey of 240, about (247, 120, 120), does not.
            if (r >= 128 && g < 80 && b < 80) ++red;
        }
    }
    check(red > 200, at + L": the explanatory text in red (" + std::to_wstring(red) + L" red pixels)");
}

// No text lies under another control: two visible controls that show text
// (or a bar) never overlap, except the chooser and its own button, and a
// control whose text keeps left of the one above it (the status line beside
// the counts).
void checkNoOverlap(const std::vector<Control>& controls, const std::wstring& at) {
    // The bar has no text but something to be hidden, so it counts as showing.
    auto shows = [](const Control& c) { return c.visible && (!c.text.empty() || c.id == kProgress); };
    std::wstring overlapping;
    for (size_t i = 0; i < controls.size(); ++i) {
        for (size_t j = i + 1; j < controls.size(); ++j) {
            const Control& a = controls[i];
            const Control& b = controls[j];
            if (!shows(a) || !shows(b)) continue;
            if ((a.id == kChooser && b.id == kChooserButton) || (a.id == kChooserButton && b.id == kChooser)) continue;
            // Tested both ways round, as a pair comes up once and either may be the one that gives
            // way. A status line at x 10 with a free width of 300 keeps off counts that begin at x
            // 310, even though its rectangle runs on beneath them.
            const bool keepsOff =
                a.place.left + a.freeWidth <= b.place.left || b.place.left + b.freeWidth <= a.place.left;
            RECT both{};
            if (IntersectRect(&both, &a.place, &b.place) && !keepsOff) {
                overlapping += L" " + std::to_wstring(a.id) + L"/" + std::to_wstring(b.id);
            }
        }
    }
    check(overlapping.empty(), at + L": no control that shows text lies over another" +
                                   (overlapping.empty() ? std::wstring() : L" (overlapping:" + overlapping + L")"));
}

// Every text is drawn: where a visible control shows text, its rectangle on
// the screen holds ink (pixels far from the face colour), unless a box of the
// program covers it.
void checkInk(HWND main, const RECT& client, const std::vector<Control>& controls, const std::wstring& at) {
    const std::vector<DWORD> pixels = screenPixels(main, client);
    if (pixels.empty()) {
        check(false, at + L": the window's pixels read from the screen");
        return;
    }
    // Stays empty when no box is open, and nothing intersects an empty rectangle, so no control is
    // then skipped. A control that a box covers even in part is left out.
    RECT covered{};
    if (HWND box = openBox(main)) {
        GetWindowRect(box, &covered);
        // Turns the two corners from screen coordinates into the main window's client coordinates,
        // the ones in which the controls' places are given.
        MapWindowPoints(nullptr, main, reinterpret_cast<POINT*>(&covered), 2);
    }
    const DWORD face = GetSysColor(COLOR_BTNFACE);
    std::wstring blank;
    for (const Control& c : controls) {
        RECT both{};
        if (!c.visible || c.text.empty() || c.id == kProgress || IntersectRect(&both, &c.place, &covered)) continue;
        long ink = 0;
        for (LONG y = std::max(0L, c.place.top); y < std::min(client.bottom, c.place.bottom); ++y) {
            for (LONG x = std::max(0L, c.place.left); x < std::min(client.right, c.place.right); ++x) {
                const DWORD p = pixels[static_cast<size_t>(y) * client.right + x];
                // The differences of the three channels added up, 765 at most. On a face of 240
                // grey, black text is 720 away and pure red 495, both ink, while a white field is
                // 45 away and does not pass for text.
                const int distance = std::abs(static_cast<int>((p >> 16) & 0xFF) - GetRValue(face)) +
                                     std::abs(static_cast<int>((p >> 8) & 0xFF) - GetGValue(face)) +
                                     std::abs(static_cast<int>(p & 0xFF) - GetBValue(face));
                if (distance > 200) ++ink;
            }
        }
        // A few stray pixels, from a border for instance, do not make a text.
        if (ink < 10) blank += L" " + std::to_wstring(c.id);
    }
    check(blank.empty(), at + L": every text shown is drawn on the screen" +
                             (blank.empty() ? std::wstring() : L" (no ink in control" + blank + L")"));
}

// The tab stops in order, from the first child down.
std::vector<int> tabStops(HWND main) {
    // Walks the children in z-order from the top, the order in which the dialog functions move
    // with Tab. The style bit is read instead of IsWindowVisible, so the result does not depend on
    // whether the main window itself shows; a disabled control is listed as well.
    std::vector<int> stops;
    for (HWND child = GetWindow(main, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        const LONG style = GetWindowLongW(child, GWL_STYLE);
        if ((style & WS_TABSTOP) && (style & WS_VISIBLE)) stops.push_back(GetDlgCtrlID(child));
    }
    return stops;
}

std::wstring joined(const std::vector<int>& ids) {
    std::wstring text;
    for (int id : ids) text += (text.empty() ? L"" : L" ") + std::to_wstring(id);
    return text;
}

// dpi is what the caller expects, not something set here. A missing window or a silent hook ends
// the run with 1, because what follows needs them; other failures are printed and counted, and the
// checks go on. The Tab check moves the keyboard focus.
int checkWindow(int dpi) {
    HWND main = mainWindow();
    if (!main) {
        check(false, L"the main window shows");
        return 1;
    }
    const std::wstring at = std::to_wstring(dpi) + L" DPI";
    check(IsWindowVisible(main) != FALSE, at + L": the main window shows");
    HDC screen = GetDC(nullptr);
    const int actualDpi = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
    check(actualDpi == dpi, at + L": the system's DPI is " + std::to_wstring(actualDpi));
    check(textOf(main) == L"Tesvira", at + L": title \"Tesvira\"");

    RECT client{};
    GetClientRect(main, &client);
    // Scaling rounds: 441 x 285 becomes 551 x 356 at 120 DPI and 662 x 428 at 144, and the window
    // may have rounded its parts differently. At 96 nothing is scaled, so the size must be exact.
    const int slack = dpi == 96 ? 0 : 2;
    const bool clientOk =
        std::abs(client.right - scaled(441, dpi)) <= slack && std::abs(client.bottom - scaled(285, dpi)) <= slack;
    check(clientOk, at + L": client area " + std::to_wstring(scaled(441, dpi)) + L" x " +
                        std::to_wstring(scaled(285, dpi)) + L", has " + describe(client));

    const DWORD style = static_cast<DWORD>(GetWindowLongW(main, GWL_STYLE));
    check(!(style & WS_THICKFRAME), at + L": no resizing frame (WS_THICKFRAME)");
    check(!(style & WS_MAXIMIZEBOX), at + L": no maximise button (WS_MAXIMIZEBOX)");
    check(!(style & WS_MINIMIZEBOX), at + L": no minimise button (WS_MINIMIZEBOX)");
    // WS_CAPTION is made of two bits, one of them WS_BORDER; comparing the whole value keeps a
    // mere border from passing as a title bar.
    check((style & WS_SYSMENU) && (style & WS_CAPTION) == WS_CAPTION,
          at + L": a title bar with its close button (WS_CAPTION, WS_SYSMENU)");

    RECT frame{};
    GetWindowRect(main, &frame);
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    GetMonitorInfoW(MonitorFromWindow(main, MONITOR_DEFAULTTOPRIMARY), &monitor);
    auto centred = [&frame](const RECT& area) {
        // Compares the sums of opposite edges, which are twice the centres, so no half pixel is
        // lost: a window from 100 to 540 on a desktop from 0 to 640 has 640 on both sides. The 2
        // allowed stands for one pixel off centre.
        return std::abs((frame.left + frame.right) - (area.left + area.right)) <= 2 &&
               std::abs((frame.top + frame.bottom) - (area.top + area.bottom)) <= 2;
    };
    // The work area leaves out the taskbar, the monitor's area does not; either centre is
    // accepted.
    check(centred(monitor.rcWork) || centred(monitor.rcMonitor),
          at + L": centred on the desktop (window at " + std::to_wstring(frame.left) + L"," +
              std::to_wstring(frame.top) + L", " + describe(frame) + L"; desktop " + describe(monitor.rcMonitor) +
              L")");

    const std::optional<std::vector<Control>> controls = controlsOf(main);
    check(controls.has_value(), at + L": the window's process answers the driver's hook");
    if (!controls) return 1;
    for (int id : {kExplanation, kChooserCaption, kChooser, kChooserButton, kUpdate, kStatus, kCounts, kProgress}) {
        check(byId(*controls, id) != nullptr, at + L": control " + std::to_wstring(id) + L" is there");
    }
    if (const Control* chooser = byId(*controls, kChooser)) {
        check(chooser->className == L"TesviraChooser", at + L": the chooser is a TesviraChooser");
    }
    if (const Control* bar = byId(*controls, kProgress)) {
        check(_wcsicmp(bar->className.c_str(), PROGRESS_CLASSW) == 0, at + L": the progress bar is a progress bar");
    }

    checkColours(main, client, byId(*controls, kExplanation), dpi, at);
    std::wstring fontless;
    for (const Control& c : *controls) {
        // Here the hook got 0 from WM_GETFONT and measured with the system font, so this control's
        // sizes say nothing about its real text.
        if (!c.hasFont) fontless += L" " + std::to_wstring(c.id);
    }
    check(fontless.empty(), at + L": every control answers WM_GETFONT with the font it draws with" +
                                (fontless.empty() ? std::wstring() : L" (not:" + fontless + L")"));
    checkFont(*controls, kExplanation, 10, true, true, at, dpi);
    checkFont(*controls, kChooserCaption, 8, true, true, at, dpi);
    checkFont(*controls, kChooser, 8, true, false, at, dpi);
    checkFont(*controls, kStatus, 8, true, false, at, dpi);
    checkFont(*controls, kUpdate, 10, true, false, at, dpi);
    // One face for every control, the one asked for and found.
    std::wstring face;
    bool oneFace = true;
    for (const Control& c : *controls) {
        if (!c.hasFont) continue;
        if (face.empty()) face = c.face;
        // When a face is not installed, Windows quietly picks another, and the realised name then
        // differs from the one asked for. Case is ignored there, as font names are matched without
        // it.
        oneFace = oneFace && c.face == face && _wcsicmp(c.faceAsked.c_str(), c.face.c_str()) == 0;
    }
    check(oneFace && !face.empty(), at + L": every control's font is \"" + face + L"\", asked for and found");

    const std::vector<int> stops = tabStops(main);
    // The whole list is compared, so an additional tab stop fails the check as a missing one or a
    // wrong order does.
    check(stops == std::vector<int>{kChooser, kUpdate},
          at + L": the tab stops are the chooser, then \"Güncelle\" (has " + joined(stops) + L")");
    HWND chooser = GetDlgItem(main, kChooser);
    HWND update = GetDlgItem(main, kUpdate);
    check(GetNextDlgTabItem(main, chooser, FALSE) == update && GetNextDlgTabItem(main, update, FALSE) == chooser,
          at + L": Tab goes from the chooser to \"Güncelle\" and back (GetNextDlgTabItem)");
    // The keyboard's Tab itself.
    const bool focused = askWindow(main, driver::Request::Focus, kChooser) == std::optional<std::wstring>(L"focused");
    bool tabbed = false;
    // Without the focus on the chooser the key's effect would prove nothing. "refused" and no
    // answer at all both count as not focused.
    if (focused) {
        postKey(chooser, VK_TAB, false);
        // The key is posted, so its effect is waited for; the second Tab goes out once the focus
        // has really arrived.
        tabbed = waitFor(3, [&] { return focusOf(main) == update; });
        if (tabbed) {
            postKey(update, VK_TAB, false);
            tabbed = waitFor(3, [&] { return focusOf(main) == chooser; });
        }
    }
    check(focused && tabbed, at + L": the Tab key moves the focus from the chooser to \"Güncelle\" and back");

    for (const Control& c : *controls) checkTextFits(c, *controls, at);
    checkNoOverlap(*controls, at);
    checkInk(main, client, *controls, at);
    out(L"face=" + face);
    return failures == 0 ? 0 : 1;
}

// Only that no text is cut off, for the texts shown now (a status line
// after a run, a long group name).
int checkTexts(int dpi) {
    // A missing window is treated like a hook that does not answer: both leave controls empty and
    // fail the same check.
    HWND main = mainWindow();
    const std::optional<std::vector<Control>> controls = main ? controlsOf(main) : std::nullopt;
    check(controls.has_value(), std::to_wstring(dpi) + L" DPI: the window's process answers the driver's hook");
    if (!controls) return 1;
    for (const Control& c : *controls) checkTextFits(c, *controls, std::to_wstring(dpi) + L" DPI");
    checkNoOverlap(*controls, std::to_wstring(dpi) + L" DPI");
    RECT client{};
    GetClientRect(main, &client);
    checkInk(main, client, *controls, std::to_wstring(dpi) + L" DPI");
    return failures == 0 ? 0 : 1;
}

// ---- commands ----------------------------------------------------------

int usage() {
    out(L"usage: window_driver COMMAND [ARGS...] (see WindowDriver.cpp)");
    return 2;
}

// Takes fractions such as 0.5. A text that is no number gives 0, with which waitFor tests its
// condition once and gives up.
double seconds(const wchar_t* text) { return std::wcstod(text, nullptr); }

// Describes the box in a fixed order of keys. password-edit and label lines appear just for a box
// that holds the edit kPasswordEdit.
void printBox(HWND main, HWND box) {
    out(L"title=" + textOf(box));
    out(L"text=" + escaped(textOf(GetDlgItem(box, kBoxText))));
    std::wstring buttons;
    bool icon = false;
    for (HWND child = GetWindow(box, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        if (!IsWindowVisible(child)) continue;
        const std::wstring name = classOf(child);
        const LONG style = GetWindowLongW(child, GWL_STYLE);
        if (_wcsicmp(name.c_str(), L"Button") == 0) {
            // Id and caption as a pair, separated by commas: a box with OK and Cancel gives
            // "1:OK,2:Cancel", the captions being in the language the box shows.
            buttons += (buttons.empty() ? L"" : L",") + std::to_wstring(GetDlgCtrlID(child)) + L":" + textOf(child);
        } else if (_wcsicmp(name.c_str(), L"Static") == 0 && (style & SS_TYPEMASK) == SS_ICON) {
            DWORD_PTR image = 0;
            // The style alone is not enough: a static made for an icon may hold none. No reply
            // within 2 seconds counts as no icon.
            SendMessageTimeoutW(child, STM_GETICON, 0, 0, SMTO_ABORTIFHUNG, 2000, &image);
            icon = icon || image != 0;
        }
    }
    out(L"buttons=" + buttons);
    out(std::wstring(L"icon=") + (icon ? L"yes" : L"no"));
    HWND password = GetDlgItem(box, kPasswordEdit);
    if (password) {
        out(std::wstring(L"password-edit=") +
            ((GetWindowLongW(password, GWL_STYLE) & ES_PASSWORD) ? L"masked" : L"plain"));
        for (HWND child = GetWindow(box, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
            if (_wcsicmp(classOf(child).c_str(), L"Static") == 0 && IsWindowVisible(child) && !textOf(child).empty()) {
                out(L"label=" + escaped(textOf(child)));
            }
        }
    }
    // A modal box disables the window that owns it, so this line and the next together tell
    // whether the box holds the main window back.
    out(std::wstring(L"owner=") + (GetWindow(box, GW_OWNER) == main ? L"main" : L"other"));
    out(std::wstring(L"main-enabled=") + (IsWindowEnabled(main) ? L"yes" : L"no"));
}

int answerBox(const std::wstring& button, const wchar_t* typed) {
    HWND main = mainWindow();
    HWND box = openBox(main);
    if (!box) {
        out(L"no box");
        return 1;
    }
    const int id = button == L"ok"       ? IDOK
                   : button == L"cancel" ? IDCANCEL
                   : button == L"yes"    ? IDYES
                   : button == L"no"     ? IDNO
                                         : 0;
    // Reached with a box open; without one the answer is "no box" and 1, even for an unknown
    // button name.
    if (!id) return usage();
    if (typed) {
        HWND edit = GetDlgItem(box, kPasswordEdit);
        if (!edit) {
            out(L"no edit in the box");
            return 1;
        }
        // What the field holds is selected, and typing replaces it.
        PostMessageW(edit, EM_SETSEL, 0, -1);
        // Posted messages keep their order, so the selection above is made before the first
        // character arrives, and the click below comes after the last one.
        for (const wchar_t* c = typed; *c; ++c) PostMessageW(edit, WM_CHAR, *c, 1);
    }
    // The message a clicked button sends to its parent: id and BN_CLICKED in wParam, the button's
    // handle in lParam. It is posted because what the button sets off may take long or open
    // another box, and a sent message would wait for that.
    PostMessageW(box, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(box, id)));
    if (!waitFor(10, [&] { return !IsWindow(box) || !IsWindowVisible(box); })) {
        out(L"the box stays");
        return 1;
    }
    // The window that was active before has the focus back, unless another
    // box came meanwhile.
    waitFor(2, [&] {
        HWND focus = focusOf(main);
        return openBox(main) || (focus && (focus == main || IsChild(main, focus)));
    });
    HWND focus = focusOf(main);
    out(std::wstring(L"focus=") + (focus && (focus == main || IsChild(main, focus)) ? L"main" : L"elsewhere"));
    return 0;
}

int state() {
    HWND main = mainWindow();
    if (!main) {
        out(L"no window");
        return 1;
    }
    out(L"chooser=" + escaped(textOf(GetDlgItem(main, kChooser))));
    out(L"status=" + escaped(textOf(GetDlgItem(main, kStatus))));
    out(L"counts=" + escaped(textOf(GetDlgItem(main, kCounts))));
    // Remains 0 if the bar does not reply in time. PBM_GETPOS carries no pointer, so it can be
    // asked from another process.
    DWORD_PTR position = 0;
    SendMessageTimeoutW(GetDlgItem(main, kProgress), PBM_GETPOS, 0, 0, SMTO_ABORTIFHUNG, 2000, &position);
    out(L"progress=" + std::to_wstring(position));
    out(std::wstring(L"update=") + (IsWindowEnabled(GetDlgItem(main, kUpdate)) ? L"enabled" : L"disabled"));
    out(std::wstring(L"list=") + (openList(main) ? L"open" : L"closed"));
    HWND focus = focusOf(main);
    // 0 when no window of the thread has the focus.
    out(L"focus=" + std::to_wstring(focus ? GetDlgCtrlID(focus) : 0));
    return 0;
}

int ctrlKey(wchar_t letter) {
    HWND main = mainWindow();
    if (!main) return 1;
    // SendInput names no target; its keys go to whatever has the focus in the foreground window.
    // So the window is brought to the front first and then the chooser given the focus.
    SetForegroundWindow(main);
    if (askWindow(main, driver::Request::Focus, kChooser) != std::optional<std::wstring>(L"focused")) {
        out(L"the chooser takes no focus");
        return 1;
    }
    // The virtual key codes of A to Z are the capital letters' own codes: "a" becomes 0x41.
    const WORD key = static_cast<WORD>(std::towupper(letter));
    INPUT inputs[4] = {};
    for (INPUT& input : inputs) input.type = INPUT_KEYBOARD;
    // Ctrl goes down first and up last, around the letter. The closing release matters, because
    // this is the system's real key state and Ctrl would otherwise stay pressed for what follows.
    inputs[0].ki.wVk = VK_CONTROL;
    inputs[1].ki.wVk = key;
    inputs[2].ki.wVk = key;
    inputs[2].ki.dwFlags = KEYEVENTF_KEYUP;
    inputs[3].ki.wVk = VK_CONTROL;
    inputs[3].ki.dwFlags = KEYEVENTF_KEYUP;
    if (SendInput(4, inputs, sizeof(INPUT)) != 4) {
        out(L"SendInput refused");
        return 1;
    }
    return 0;
}

int run(int argc, wchar_t** argv) {
    if (argc < 2) return usage();
    const std::wstring command = argv[1];
    // Null past the end, so a command that lacks arguments fails its test below and falls through
    // towards usage. Testing the last argument needed is enough, as those before it are then there
    // too.
    auto arg = [&](int i) -> const wchar_t* { return i < argc ? argv[i] : nullptr; };
    if (command == L"check-window" && arg(2)) return checkWindow(static_cast<int>(number(arg(2))));
    if (command == L"check-texts" && arg(2)) return checkTexts(static_cast<int>(number(arg(2))));
    if (command == L"wait-window" && arg(2)) {
        if (waitFor(seconds(arg(2)), [] {
                HWND main = mainWindow();
                // A box counts as well, so that a start-up error shown over a hidden main window
                // ends the wait.
                return main && (IsWindowVisible(main) || openBox(main));
            })) {
            return 0;
        }
        out(L"no window");
        return 1;
    }
    if (command == L"wait-gone" && arg(2)) {
        if (waitFor(seconds(arg(2)), [] { return FindWindowW(L"TesviraWindow", nullptr) == nullptr; })) return 0;
        out(L"the window stays");
        return 1;
    }
    if (command == L"state") return state();
    if (command == L"rect") {
        HWND main = mainWindow();
        // A further argument, whatever it says, chooses the box. Without an open box there is no
        // output and the status is 1.
        HWND window = arg(2) ? openBox(main) : main;
        if (!window) return 1;
        RECT r{};
        GetWindowRect(window, &r);
        out(std::to_wstring(r.left) + L" " + std::to_wstring(r.top) + L" " + std::to_wstring(r.right - r.left) + L" " +
            std::to_wstring(r.bottom - r.top));
        return 0;
    }
    if (command == L"wait-text" && arg(4)) {
        const int id = static_cast<int>(number(arg(2)));
        // Decoded, so that a test can write a line break as \r\n on its command line. The text
        // read last is kept outside the condition for the report after a timeout.
        const std::wstring expected = unescaped(arg(4));
        std::wstring last;
        if (waitFor(seconds(arg(3)), [&] {
                HWND main = mainWindow();
                last = main ? textOf(GetDlgItem(main, id)) : L"";
                // An absent window does not match, even when the expected text is empty.
                return main && last == expected;
            })) {
            return 0;
        }
        out(L"text=" + escaped(last));
        return 1;
    }
    if (command == L"wait-enabled" && arg(4)) {
        const int id = static_cast<int>(number(arg(2)));
        const bool enabled = number(arg(3)) != 0;
        if (waitFor(seconds(arg(4)), [&] {
                HWND main = mainWindow();
                return main && (IsWindowEnabled(GetDlgItem(main, id)) != FALSE) == enabled;
            })) {
            return 0;
        }
        out(L"still " + std::wstring(enabled ? L"disabled" : L"enabled"));
        return 1;
    }
    if (command == L"wait-box" && arg(2)) {
        HWND box = nullptr;
        HWND main = nullptr;
        if (!waitFor(seconds(arg(2)), [&] {
                main = mainWindow();
                box = openBox(main);
                // A box can be visible before its title can be read; waiting for the title avoids
                // describing one that is half made. main and box are those of the successful try.
                return box != nullptr && !textOf(box).empty();
            })) {
            out(L"no box");
            return 1;
        }
        printBox(main, box);
        return 0;
    }
    if (command == L"answer" && arg(2)) return answerBox(arg(2), arg(3));
    // The commands from here on act on the window and need it now. Those above deal with its
    // absence themselves, as waiting for it to come or go requires.
    HWND main = mainWindow();
    if (!main) {
        out(L"no window");
        return 1;
    }
    if (command == L"type" && arg(2)) {
        HWND chooser = GetDlgItem(main, kChooser);
        // The characters go to the chooser directly, without key presses and whether or not it has
        // the focus; the 1 is the repeat count. The command returns before they are handled, so a
        // test has to wait for their effect.
        for (const wchar_t* c = arg(2); *c; ++c) PostMessageW(chooser, WM_CHAR, *c, 1);
        return 0;
    }
    if (command == L"key" && arg(2)) {
        HWND target = GetDlgItem(main, arg(3) ? static_cast<int>(number(arg(3))) : kChooser);
        for (const KeyName& key : kKeys) {
            if (key.name == std::wstring(arg(2))) {
                postKey(target, key.key, key.extended);
                return 0;
            }
        }
        return usage();
    }
    if (command == L"ctrl" && arg(2)) return ctrlKey(arg(2)[0]);
    if (command == L"focus" && arg(2)) {
        return askWindow(main, driver::Request::Focus, number(arg(2))) == std::optional<std::wstring>(L"focused") ? 0
                                                                                                                  : 1;
    }
    if (command == L"press" && arg(2)) {
        // A sent click would not return while a box that it opens is up. Posted, it lets the test
        // go on to wait-box and answer.
        PostMessageW(GetDlgItem(main, static_cast<int>(number(arg(2)))), BM_CLICK, 0, 0);
        return 0;
    }
    if (command == L"end-session" && arg(2)) {
        // As Windows at log-off: the question, the reason the window gives
        // for holding it, then the end, which returns once the window let it.
        DWORD_PTR allowed = 0;
        // allowed stays 0 when no reply comes within 5 seconds, so query=0 means a refusal or
        // silence.
        SendMessageTimeoutW(main, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF, SMTO_NORMAL, 5000, &allowed);
        out(L"query=" + std::to_wstring(allowed));
        // Wine 8 has no ShutdownBlockReasonQuery: its stub ends the caller.
        if (!GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version")) {
            wchar_t reason[256] = {};
            DWORD size = 256;
            out(L"reason=" + std::wstring(ShutdownBlockReasonQuery(main, reason, &size) ? reason : L"-"));
        }
        const ULONGLONG before = GetTickCount64();
        DWORD_PTR result = 0;
        // The caller's seconds limit this wait. returned=no stands for a timeout and also for a
        // program that ended before its handler returned; the time below is measured in both
        // cases.
        const bool returned = SendMessageTimeoutW(main, WM_ENDSESSION, TRUE, ENDSESSION_LOGOFF, SMTO_NORMAL,
                                                  static_cast<UINT>(seconds(arg(2)) * 1000), &result) != 0;
        out(L"returned=" + std::wstring(returned ? L"yes" : L"no"));
        out(L"milliseconds=" + std::to_wstring(GetTickCount64() - before));
        return returned ? 0 : 1;
    }
    if (command == L"close") {
        // The message the title bar's button itself produces, so the window takes the same path as
        // for a user's click. Posted, because closing may first ask in a box.
        PostMessageW(main, WM_SYSCOMMAND, SC_CLOSE, 0);
        return 0;
    }
    return usage();
}

} // namespace

// The awareness is set before run measures anything. Windows tells a program without it 96 DPI
// whatever the screen has, so at 144 the DPI check would fail and the rectangles would not match
// the hook's.
int wmain(int argc, wchar_t** argv) {
    // Coordinates and fonts in the screen's pixels, as the window (which
    // declares itself DPI-aware) has them.
    SetProcessDPIAware();
    return run(argc, argv);
}
