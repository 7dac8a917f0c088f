#include "win32window/MainWindow.h"

#include "app/ErrorReport.h"
#include "dbaccess/Error.h"
#include "import/StopRequest.h"
#include "presenter/WindowTexts.h"
#include "win32window/Dpi.h"
#include "win32window/GroupChooser.h"
#include "win32window/PasswordDialog.h"
#include "win32window/ResourceIds.h"
#include "win32window/StatusLine.h"
#include "win32window/WideText.h"

#include <algorithm>
#include <commctrl.h>

namespace tesvira::win32 {
namespace {

// What Windows shows while a run holds a log-off or a shutdown.
const char* const kShutdownBlockReason = "Güncelleme sürüyor: işlenen ürün kaydedilince Tesvira kapanacak";

constexpr DWORD kWindowStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN;
constexpr DWORD kWindowExStyle = WS_EX_CONTROLPARENT;

// The thread's own messages to the window.
constexpr UINT kPostedMessage = WM_APP + 1;
constexpr UINT kStopQuestionMessage = WM_APP + 2;
// While the session ends, the boxes that would wait for a user are
// confirmed this often.
constexpr UINT_PTR kSessionEndTimer = 0x7E57;
constexpr UINT kSessionEndConfirmMs = 100;

// The controls' places in pixels at 96 DPI: left, top, width, height.
struct Place {
    int left, top, width, height;
};
constexpr Place kNoticePlace{8, 8, 416, 112};
constexpr Place kCaptionPlace{8, 144, 256, 13};
constexpr Place kChooserPlace{8, 168, 257, 21};
// The status row: two lines of its bold 8 points between the chooser
// (bottom 189) and the progress bar (top 221), a line of text centred where
// the design's one-line status label had it (8, 200).
constexpr Place kStatusPlace{8, 194, 425, 26};
constexpr Place kProgressPlace{8, 221, 425, 6};
constexpr Place kUpdatePlace{8, 232, 425, 41};
// The chooser's border, inside which its button sits.
constexpr int kChooserBorder = 2;
// Pixels between the status and the counts in their row, and the counts'
// room past their text's measure.
constexpr int kCountsGap = 8;
constexpr int kCountsInk = 3;

void place(HWND control, const Place& design, int dpi) {
    ::MoveWindow(control, scaled(design.left, dpi), scaled(design.top, dpi), scaled(design.width, dpi),
                 scaled(design.height, dpi), TRUE);
}

void setFont(HWND control, HFONT font) { ::SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE); }

HICON programIcon(int size) {
    return static_cast<HICON>(::LoadImageW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(TESVIRA_ICON), IMAGE_ICON,
                                           size, size, LR_DEFAULTCOLOR));
}

void registerWindowClass() {
    static const bool registered = [] {
        WNDCLASSEXW type{};
        type.cbSize = sizeof(type);
        type.lpfnWndProc = DefWindowProcW;
        type.hInstance = ::GetModuleHandleW(nullptr);
        type.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
        type.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
        type.hIcon = programIcon(::GetSystemMetrics(SM_CXICON));
        type.hIconSm = programIcon(::GetSystemMetrics(SM_CXSMICON));
        type.lpszClassName = MainWindow::kClass;
        return ::RegisterClassExW(&type) != 0;
    }();
    (void)registered;
}

bool isKeyboardOrMouse(UINT message) {
    switch (message) {
    // Alt+F4 and the system menu's keys close the window as its button does.
    case WM_SYSKEYDOWN:
    case WM_SYSKEYUP:
    case WM_SYSCHAR:
        return false;
    default:
        return (message >= WM_KEYFIRST && message <= WM_KEYLAST) ||
               (message >= WM_MOUSEFIRST && message <= WM_MOUSELAST);
    }
}

bool isNonClientMouse(UINT message) { return message >= WM_NCMOUSEMOVE && message <= WM_NCXBUTTONDBLCLK; }

} // namespace

const char* MainWindow::explanation() { return windowtexts::kExplanation; }

MainWindow::MainWindow(const FbClient& client, ConnectionSettings settings, std::string listFolder) {
    registerWindowClass();
    const int dpi = systemDpi();
    const RECT outer =
        windowRectFor(scaled(kClientWidth, dpi), scaled(kClientHeight, dpi), kWindowStyle, kWindowExStyle, dpi);
    window_ = ::CreateWindowExW(kWindowExStyle, kClass, wide(windowtexts::kTitle).c_str(), kWindowStyle, CW_USEDEFAULT,
                                CW_USEDEFAULT, outer.right - outer.left, outer.bottom - outer.top, nullptr, nullptr,
                                ::GetModuleHandleW(nullptr), nullptr);
    if (!window_) throw Error("Pencere Açılamadı");
    ::SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    ::SetWindowLongPtrW(window_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(windowProc));
    // The system menu offers only what the frame does: move and close.
    if (HMENU menu = ::GetSystemMenu(window_, FALSE)) {
        for (const UINT command : {SC_SIZE, SC_MINIMIZE, SC_MAXIMIZE, SC_RESTORE}) {
            ::DeleteMenu(menu, command, MF_BYCOMMAND);
        }
    }
    createControls();
    layOut(dpiOf(window_));
    setBoxOwner(window_);
    presenter_ = std::make_unique<MainPresenter>(*this, client, std::move(settings), std::move(listFolder));
}

MainWindow::~MainWindow() {
    // No timer reaches the presenter while it ends the session.
    for (const auto& [id, action] : timers_) ::KillTimer(window_, id);
    timers_.clear();
    presenter_.reset();
    if (shutdownBlocked_) ::ShutdownBlockReasonDestroy(window_);
    setBoxOwner(nullptr);
    chooser_.reset();
    counts_.reset();
    status_.reset();
    ::SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
    ::DestroyWindow(window_);
    const std::lock_guard<std::mutex> lock(postedMutex_);
    posted_.clear();
}

void MainWindow::createControls() {
    HINSTANCE instance = ::GetModuleHandleW(nullptr);
    const auto make = [&](const wchar_t* type, const std::wstring& text, DWORD style, int id) {
        return ::CreateWindowExW(0, type, text.c_str(), WS_CHILD | style, 0, 0, 0, 0, window_,
                                 reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), instance, nullptr);
    };
    make(L"STATIC", wide(explanation()), WS_VISIBLE | SS_LEFT | SS_NOPREFIX, kNoticeId);
    make(L"STATIC", wide(windowtexts::kGroupCaption), WS_VISIBLE | SS_LEFTNOWORDWRAP | SS_NOPREFIX, kGroupCaptionId);
    // Over the chooser's right end (above it in the windows' order), not a
    // tab stop: the chooser takes the focus when it is pressed.
    HWND button = make(L"BUTTON", L"", WS_VISIBLE | WS_CLIPSIBLINGS | BS_OWNERDRAW, kChooserButtonId);
    chooser_ = std::make_unique<GroupChooser>(window_, kChooserId, button);
    chooser_->setReloadHandler([this] { return presenter_->reloadGroups(); });
    status_ = std::make_unique<StatusLine>(window_, kStatusId);
    // The counts, right in the status row, from the first run on; above the
    // status line.
    counts_ = std::make_unique<StatusLine>(window_, kCountsId, StatusLine::Kind::Counts);
    ::ShowWindow(counts_->handle(), SW_HIDE);
    ::SetWindowPos(counts_->handle(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    HWND progress = make(PROGRESS_CLASSW, L"", 0, kProgressId);
    ::SendMessageW(progress, PBM_SETRANGE32, 0, MainPresenter::kProgressSteps);
    // Tab order: the chooser, then "Güncelle".
    make(L"BUTTON", wide(windowtexts::kUpdateButton), WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, kUpdateButtonId);
}

void MainWindow::layOut(int dpi) {
    dpi_ = dpi;
    baseFont_ = designFont(8, false, dpi);
    noticeFont_ = fittedFont(10, true, dpi, wide(explanation()), scaled(kNoticePlace.width, dpi),
                             scaled(kNoticePlace.height, dpi));
    captionFont_ = fittedFont(8, true, dpi, wide(windowtexts::kGroupCaption), scaled(kCaptionPlace.width, dpi),
                              scaled(kCaptionPlace.height, dpi));
    chooserFont_ = designFont(8, true, dpi);
    statusFont_ = designFont(8, true, dpi);
    buttonFont_ = designFont(10, true, dpi);

    RECT outer{};
    ::GetWindowRect(window_, &outer);
    const RECT size =
        windowRectFor(scaled(kClientWidth, dpi), scaled(kClientHeight, dpi), kWindowStyle, kWindowExStyle, dpi);
    ::SetWindowPos(window_, nullptr, 0, 0, size.right - size.left, size.bottom - size.top,
                   SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);

    place(control(kNoticeId), kNoticePlace, dpi);
    setFont(control(kNoticeId), noticeFont_.get());
    place(control(kGroupCaptionId), kCaptionPlace, dpi);
    setFont(control(kGroupCaptionId), captionFont_.get());
    place(chooser_->field(), kChooserPlace, dpi);
    chooser_->setDpi(dpi);
    setFont(chooser_->field(), chooserFont_.get());
    const int border = scaled(kChooserBorder, dpi);
    const int buttonWidth = scaled(GroupChooser::kButtonWidth, dpi);
    const int chooserRight = scaled(kChooserPlace.left + kChooserPlace.width, dpi);
    const int chooserTop = scaled(kChooserPlace.top, dpi);
    ::MoveWindow(control(kChooserButtonId), chooserRight - border - buttonWidth, chooserTop + border, buttonWidth,
                 scaled(kChooserPlace.top + kChooserPlace.height, dpi) - chooserTop - 2 * border, TRUE);
    setFont(control(kChooserButtonId), chooserFont_.get());
    place(status_->handle(), kStatusPlace, dpi);
    setFont(status_->handle(), statusFont_.get());
    setFont(control(kCountsId), statusFont_.get());
    place(control(kProgressId), kProgressPlace, dpi);
    setFont(control(kProgressId), baseFont_.get());
    place(control(kUpdateButtonId), kUpdatePlace, dpi);
    setFont(control(kUpdateButtonId), buttonFont_.get());
    layOutStatus();
    ::InvalidateRect(window_, nullptr, TRUE);
}

void MainWindow::layOutStatus() {
    HWND counts = control(kCountsId);
    const int length = ::GetWindowTextLengthW(counts);
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    text.resize(static_cast<std::size_t>(::GetWindowTextW(counts, text.data(), length + 1)));
    if (!countsShown_ || text.empty()) {
        status_->setCountsRoom(0);
        if (!countsShown_) ::ShowWindow(counts, SW_HIDE);
        return;
    }
    const SIZE size = textSize(statusFont_.get(), text);
    // The ink of a bold face may run a pixel or two past the text's advance
    // (Wine draws its Tahoma bold so).
    const int width = size.cx + scaled(kCountsInk, dpi_);
    status_->setCountsRoom(width + scaled(kCountsGap, dpi_));
    // Beside a status of one line centred in the row, else at its first
    // line's height.
    const int rowTop = scaled(kStatusPlace.top, dpi_);
    const int rowHeight = scaled(kStatusPlace.top + kStatusPlace.height, dpi_) - rowTop;
    const int lines = std::max(1, status_->lineCount());
    const int textTop = rowTop + (rowHeight - size.cy * lines) / 2;
    const int top = lines > 1 ? textTop : rowTop + (rowHeight - size.cy) / 2;
    const int right = scaled(kStatusPlace.left + kStatusPlace.width, dpi_);
    ::SetWindowPos(counts, HWND_TOP, right - width, top, width, size.cy, SWP_NOACTIVATE | SWP_SHOWWINDOW);
    ::InvalidateRect(counts, nullptr, TRUE);
}

void MainWindow::show() {
    // The frame included, in the centre of the desktop's free area.
    RECT outer{};
    ::GetWindowRect(window_, &outer);
    MONITORINFO monitor{};
    monitor.cbSize = sizeof(monitor);
    ::GetMonitorInfoW(::MonitorFromWindow(window_, MONITOR_DEFAULTTOPRIMARY), &monitor);
    const RECT& free = monitor.rcWork;
    const int width = outer.right - outer.left;
    const int height = outer.bottom - outer.top;
    ::SetWindowPos(window_, nullptr, free.left + (free.right - free.left - width) / 2,
                   free.top + (free.bottom - free.top - height) / 2, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    // Moved to a screen of another DPI, the window is laid out for it.
    if (dpiOf(window_) != dpi_) layOut(dpiOf(window_));
    ::ShowWindow(window_, SW_SHOWNORMAL);
    ::UpdateWindow(window_);
    ::SetForegroundWindow(window_);
    ::SetFocus(chooser_->field());
}

int MainWindow::runEventLoop() {
    while (!closed_) {
        MSG message;
        const BOOL got = ::GetMessageW(&message, nullptr, 0, 0);
        if (got <= 0) break;
        handleMessage(message);
    }
    if (sessionEnding_) return 143;
    const std::optional<StopSignal> signal = stopSignal();
    return signal ? signal->exitStatus : 0;
}

bool MainWindow::isOwnInput(const MSG& message) const {
    if (!message.hwnd) return false;
    HWND root = ::GetAncestor(message.hwnd, GA_ROOT);
    if (root == chooser_->list()) return isKeyboardOrMouse(message.message) || isNonClientMouse(message.message);
    // The title bar and its close button keep working.
    return root == window_ && isKeyboardOrMouse(message.message);
}

void MainWindow::handleMessage(MSG& message) {
    if (busy_ && isOwnInput(message)) return;
    if (::IsDialogMessageW(window_, &message)) return;
    ::TranslateMessage(&message);
    ::DispatchMessageW(&message);
}

void MainWindow::showStatus(const std::string& text) {
    status_->setText(wide(text));
    layOutStatus();
}

void MainWindow::startCounts() {
    countsShown_ = true;
    ::SetWindowTextW(control(kCountsId), L"");
    layOutStatus();
}

void MainWindow::showCounts(const std::string& text) {
    ::SetWindowTextW(control(kCountsId), wide(text).c_str());
    layOutStatus();
}

void MainWindow::showProgress(std::optional<int> thousandths) {
    HWND progress = control(kProgressId);
    if (!thousandths) {
        ::ShowWindow(progress, SW_HIDE);
        return;
    }
    ::SendMessageW(progress, PBM_SETPOS, static_cast<WPARAM>(*thousandths), 0);
    ::ShowWindow(progress, SW_SHOWNA);
}

void MainWindow::enableUpdate(bool enabled) {
    HWND button = control(kUpdateButtonId);
    if (!enabled && ::GetFocus() == button) ::SetFocus(chooser_->field());
    ::EnableWindow(button, enabled);
}

void MainWindow::setBusy(bool busy) {
    if (busy == busy_) return;
    busy_ = busy;
    if (busy) {
        chooser_->closeList();
        // A run holds a log-off or a shutdown until it has finished its line.
        if (presenter_ && presenter_->isRunning()) {
            shutdownBlocked_ = ::ShutdownBlockReasonCreate(window_, wide(kShutdownBlockReason).c_str()) != FALSE;
        }
    } else if (shutdownBlocked_) {
        ::ShutdownBlockReasonDestroy(window_);
        shutdownBlocked_ = false;
    }
}

void MainWindow::showGroups(const std::vector<StockGroup>& groups) { chooser_->setGroups(groups); }

void MainWindow::setChosenGroup(std::optional<std::int32_t> key) { chooser_->setValue(key); }

std::optional<std::int32_t> MainWindow::chosenGroup() const { return chooser_->value(); }

ErrorReporter& MainWindow::errors() { return currentErrorReporter(); }

std::optional<std::string> MainWindow::askPassword(const std::string& label) {
    return askPasswordOnScreen(window_, label, &passwordDialog_);
}

// The question does not wait in a loop of its own: the run goes on meanwhile,
// and its own boxes may come. It opens from the window's messages.
void MainWindow::askToStop(const std::string& title, const std::string& text) {
    stopQuestionTitle_ = title;
    stopQuestionText_ = text;
    stopQuestionWanted_ = true;
    ::PostMessageW(window_, kStopQuestionMessage, 0, 0);
}

void MainWindow::openStopQuestion() {
    if (!stopQuestionWanted_ || stopQuestion_) return;
    stopQuestionWanted_ = false;
    framesUnderQuestion_ = frames_.size();
    const bool yes = askYesNo(stopQuestionText_, stopQuestionTitle_, &stopQuestion_);
    presenter_->stopAnswered(yes);
}

void MainWindow::closeStopQuestion() {
    if (stopQuestionWanted_) {
        // Not open yet: it never will be, and it counts as No.
        stopQuestionWanted_ = false;
        presenter_->stopAnswered(false);
        return;
    }
    if (stopQuestion_) pressBoxButton(stopQuestion_, IDNO);
}

bool MainWindow::workUnderneathDone(std::size_t frames) const {
    for (std::size_t i = 0; i < frames && i < frames_.size(); ++i) {
        if ((*frames_[i])()) return true;
    }
    return false;
}

void MainWindow::closeQuestionOverEndedWork() {
    if (stopQuestion_ && workUnderneathDone(framesUnderQuestion_)) pressBoxButton(stopQuestion_, IDNO);
}

bool MainWindow::confirmOpenBoxes() { return confirmThreadBoxes(passwordDialog_); }

bool MainWindow::close() {
    if (closed_) return true;
    if (!presenter_->closeRequested()) return false;
    closed_ = true;
    chooser_->closeList();
    ::ShowWindow(window_, SW_HIDE);
    // Wakes the loop that waits for messages, to see it.
    ::PostMessageW(window_, WM_NULL, 0, 0);
    return true;
}

void MainWindow::post(std::function<void()> action) {
    {
        const std::lock_guard<std::mutex> lock(postedMutex_);
        posted_.push_back(std::move(action));
    }
    ::PostMessageW(window_, kPostedMessage, 0, 0);
}

void MainWindow::runPosted() {
    std::function<void()> action;
    {
        const std::lock_guard<std::mutex> lock(postedMutex_);
        if (posted_.empty()) return;
        action = std::move(posted_.front());
        posted_.pop_front();
    }
    ++postedRunning_;
    runReported(currentErrorReporter(), action);
    --postedRunning_;
    closeQuestionOverEndedWork();
}

// Not a loop that ends when the window closes: the worker may still wait for
// this thread then.
void MainWindow::handleEventsUntil(const std::function<bool()>& done) {
    frames_.push_back(&done);
    struct PopFrame {
        std::vector<const std::function<bool()>*>& frames;
        ~PopFrame() { frames.pop_back(); }
    } popFrame{frames_};
    while (!done()) {
        MSG message;
        const BOOL got = ::GetMessageW(&message, nullptr, 0, 0);
        if (got < 0) break;
        if (got == 0) {
            closed_ = true;
            continue;
        }
        handleMessage(message);
    }
}

void MainWindow::repeat(std::chrono::milliseconds interval, std::function<void()> action) {
    const UINT_PTR id = nextTimer_++;
    timers_[id] = std::move(action);
    ::SetTimer(window_, id, static_cast<UINT>(interval.count()), nullptr);
}

// Log-off or shutdown: a stop request. Database work under way finishes (a
// run its line, committed, its rows written), every box meanwhile confirmed
// as nobody will answer it; then Windows may end the program. The stop
// deadline (the presenter's) ends it should the server not answer.
//
// When this comes while the window's thread carries out a call of the
// worker (a box of the run: a refused card, the final count), the worker
// waits for that call, which cannot return before this does: its work up to
// there is committed and its rows written, and this returns at once.
void MainWindow::endSession() {
    sessionEnding_ = true;
    if (!presenter_->isBusy()) return;
    requestStop();
    if (postedRunning_ > 0) return;
    ::SetTimer(window_, kSessionEndTimer, kSessionEndConfirmMs, nullptr);
    const std::size_t frames = frames_.size();
    handleEventsUntil([this, frames] {
        for (std::size_t i = 0; i < frames; ++i) {
            if (!(*frames_[i])()) return false;
        }
        return true;
    });
    ::KillTimer(window_, kSessionEndTimer);
}

LRESULT CALLBACK MainWindow::windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* view = reinterpret_cast<MainWindow*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
    if (!view) return ::DefWindowProcW(window, message, wParam, lParam);
    // Nothing raised may pass through Windows' own code: it goes to the
    // general error report, as an event handler's error does.
    try {
        return view->handle(message, wParam, lParam);
    } catch (...) {
        reportCurrentException(currentErrorReporter());
        return 0;
    }
}

LRESULT MainWindow::handle(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case kPostedMessage:
        runPosted();
        return 0;
    case kStopQuestionMessage:
        openStopQuestion();
        return 0;
    case WM_TIMER:
        if (wParam == kSessionEndTimer) {
            confirmThreadBoxes(passwordDialog_);
        } else if (const auto timer = timers_.find(wParam); timer != timers_.end()) {
            timer->second();
        }
        return 0;
    case WM_COMMAND:
        if (HIWORD(wParam) == BN_CLICKED && LOWORD(wParam) == kUpdateButtonId) {
            presenter_->startImport();
        } else if (HIWORD(wParam) == BN_CLICKED && LOWORD(wParam) == kChooserButtonId) {
            chooser_->buttonClicked();
        }
        // Enter and Escape of the dialog keys (IDOK, IDCANCEL) do nothing.
        return 0;
    case WM_DRAWITEM: {
        const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
        if (item->CtlID == kChooserButtonId) {
            chooser_->drawButton(*item);
            return TRUE;
        }
        break;
    }
    case WM_CTLCOLORSTATIC: {
        HDC dc = reinterpret_cast<HDC>(wParam);
        const bool notice = reinterpret_cast<HWND>(lParam) == control(kNoticeId);
        ::SetTextColor(dc, notice ? RGB(255, 0, 0) : ::GetSysColor(COLOR_BTNTEXT));
        ::SetBkColor(dc, ::GetSysColor(COLOR_BTNFACE));
        return reinterpret_cast<LRESULT>(::GetSysColorBrush(COLOR_BTNFACE));
    }
    case WM_GETFONT:
        return reinterpret_cast<LRESULT>(baseFont_.get());
    case WM_ACTIVATE:
        // The focus goes back where it was when the window was left (a box
        // over it, another program).
        if (LOWORD(wParam) == WA_INACTIVE) {
            HWND focus = ::GetFocus();
            if (focus && ::IsChild(window_, focus)) focusBeforeDeactivation_ = focus;
            chooser_->closeList();
        } else {
            HWND focus = focusBeforeDeactivation_;
            if (!focus || !::IsWindow(focus) || !::IsWindowEnabled(focus)) focus = chooser_->field();
            ::SetFocus(focus);
        }
        return 0;
    case WM_SETFOCUS:
        ::SetFocus(focusBeforeDeactivation_ && ::IsWindow(focusBeforeDeactivation_) ? focusBeforeDeactivation_
                                                                                    : chooser_->field());
        return 0;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_NCLBUTTONDOWN:
    case WM_NCRBUTTONDOWN:
    case WM_MOVE:
        // A click outside the chooser's list closes it.
        chooser_->closeList();
        break;
    case WM_DPICHANGED: {
        const RECT* suggested = reinterpret_cast<const RECT*>(lParam);
        layOut(HIWORD(wParam));
        ::SetWindowPos(window_, nullptr, suggested->left, suggested->top, 0, 0,
                       SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        return 0;
    }
    case WM_CLOSE:
        close();
        return 0;
    case WM_QUERYENDSESSION:
        return TRUE;
    case WM_ENDSESSION:
        if (wParam) endSession();
        return 0;
    default:
        break;
    }
    return ::DefWindowProcW(window_, message, wParam, lParam);
}

} // namespace tesvira::win32
