#pragma once

#include "presenter/MainPresenter.h"
#include "presenter/WindowView.h"
#include "win32window/Boxes.h"
#include "win32window/DesignFonts.h"
#include "win32window/Win32.h"

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace tesvira::win32 {

class GroupChooser;
class StatusLine;

// The tool's one window on Win32 (window class "TesviraWindow", title
// "Tesvira"): it explains the tool, lets the user choose the stock group of
// new cards, starts the import run with "Güncelle" and shows its progress.
// What it does is decided by its presenter (presenter/MainPresenter.h, which
// holds the session and runs the database work beside the window); the
// window is its view: controls, the status row's layout, the boxes and
// dialogs, the thread's messages and timers.
//
// A fixed dialog frame (no resizing, no minimise or maximise button), a client
// area of 441 × 285 pixels at 96 DPI, scaled to the screen's DPI, centred on
// the desktop when it opens. Its controls keep the ids below (GetDlgItem).
// Input to the window and to the chooser's list is swallowed while the
// presenter is busy; it keeps painting, and its close button asks the
// presenter. Log-off and shutdown during a run: Windows is told why the
// window holds them (ShutdownBlockReasonCreate), and WM_ENDSESSION returns
// once the run has finished its line and stopped (its cards committed, its
// rows written), or the stop deadline ended the program.
class MainWindow final : public WindowView {
public:
    static constexpr const wchar_t* kClass = L"TesviraWindow";
    static constexpr int kClientWidth = 441;
    static constexpr int kClientHeight = 285;
    enum ControlId : int {
        kNoticeId = 1001,
        kGroupCaptionId = 1002,
        kChooserId = 1003,
        kChooserButtonId = 1004,
        kUpdateButtonId = 1005,
        kStatusId = 1006,
        kCountsId = 1007,
        kProgressId = 1008,
    };
    // The explanation: seven lines joined by CR LF, each keeping its
    // trailing space (UTF-8).
    static const char* explanation();

    // listFolder: the folder of the list, KAMUSTOK.TXT (the program's).
    MainWindow(const FbClient& client, ConnectionSettings settings, std::string listFolder);
    ~MainWindow() override;
    MainWindow(const MainWindow&) = delete;
    MainWindow& operator=(const MainWindow&) = delete;

    HWND handle() const noexcept { return window_; }
    MainPresenter& presenter() noexcept { return *presenter_; }

    // Shows the window centred on the desktop, the chooser focused.
    void show();
    // Handles the thread's messages until the window is closed. The exit
    // status: 0, or the stop signal's (platform/StopSignals.h), or 143 (as
    // for SIGTERM) when the session's end closed it.
    int runEventLoop();
    bool isClosed() const noexcept { return closed_; }

    // The view.
    void showStatus(const std::string& text) override;
    void startCounts() override;
    void showCounts(const std::string& text) override;
    void showProgress(std::optional<int> thousandths) override;
    void enableUpdate(bool enabled) override;
    void setBusy(bool busy) override;
    void showGroups(const std::vector<StockGroup>& groups) override;
    void setChosenGroup(std::optional<std::int32_t> key) override;
    std::optional<std::int32_t> chosenGroup() const override;
    MessageBox& messages() override { return messages_; }
    ErrorReporter& errors() override;
    std::optional<std::string> askPassword(const std::string& label) override;
    void askToStop(const std::string& title, const std::string& text) override;
    void closeStopQuestion() override;
    bool confirmOpenBoxes() override;
    bool close() override;
    void post(std::function<void()> action) override;
    void handleEventsUntil(const std::function<bool()>& done) override;
    void repeat(std::chrono::milliseconds interval, std::function<void()> action) override;

private:
    static LRESULT CALLBACK windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT handle(UINT message, WPARAM wParam, LPARAM lParam);
    void createControls();
    // Fonts, places and sizes of everything at this DPI.
    void layOut(int dpi);
    // The counts at the right of the status row, the status beside them.
    void layOutStatus();
    // One message of the thread: swallowed while busy when it is input to
    // this window or its popups, else to the dialog keys (Tab), else
    // dispatched.
    void handleMessage(MSG& message);
    bool isOwnInput(const MSG& message) const;
    void runPosted();
    void openStopQuestion();
    // The question cannot return while the work under it has ended and its
    // loop waits below the question's: a run that ended closes it.
    void closeQuestionOverEndedWork();
    bool workUnderneathDone(std::size_t frames) const;
    void endSession();
    HWND control(int id) const { return ::GetDlgItem(window_, id); }

    HWND window_ = nullptr;
    int dpi_ = 96;
    std::unique_ptr<GroupChooser> chooser_;
    std::unique_ptr<StatusLine> status_;
    std::unique_ptr<StatusLine> counts_;
    Font baseFont_;
    Font noticeFont_;
    Font captionFont_;
    Font chooserFont_;
    Font statusFont_;
    Font buttonFont_;
    bool countsShown_ = false;
    HWND focusBeforeDeactivation_ = nullptr;

    ScreenMessageBox messages_;
    HWND passwordDialog_ = nullptr;
    bool stopQuestionWanted_ = false;
    std::string stopQuestionTitle_;
    std::string stopQuestionText_;
    HWND stopQuestion_ = nullptr;
    std::size_t framesUnderQuestion_ = 0;

    bool busy_ = false;
    bool closed_ = false;
    bool sessionEnding_ = false;
    bool shutdownBlocked_ = false;

    std::mutex postedMutex_;
    std::deque<std::function<void()>> posted_;
    // Posted calls being carried out now (a box of the run's holds one).
    int postedRunning_ = 0;
    // The predicates of the handleEventsUntil loops under way, outermost first.
    std::vector<const std::function<bool()>*> frames_;
    std::map<UINT_PTR, std::function<void()>> timers_;
    UINT_PTR nextTimer_ = 1;

    // Last: it reaches the controls above until it is gone (the program's end).
    std::unique_ptr<MainPresenter> presenter_;
};

} // namespace tesvira::win32
