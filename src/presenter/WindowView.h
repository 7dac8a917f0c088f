#pragma once

#include "dbaccess/StockGroup.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tesvira {

class ErrorReporter;
class MessageBox;

// What the tool's window shows and does for its presenter (MainPresenter.h):
// widget work only, every decision is the presenter's. All calls come on the
// window's thread, except post(). Texts are UTF-8.
class WindowView {
public:
    virtual ~WindowView() = default;

    // The status row: the status text (the presenter composes it), and the
    // run's counts beside it. The view lays both out in the row.
    virtual void showStatus(const std::string& text) = 0;
    // A run begins: the counts show from now on, empty until its first.
    virtual void startCounts() = 0;
    virtual void showCounts(const std::string& text) = 0;
    // Progress through the list in thousandths; nothing hides the bar.
    virtual void showProgress(std::optional<int> thousandths) = 0;
    // The "Güncelle" button.
    virtual void enableUpdate(bool enabled) = 0;
    // While busy, input to the window (and its popups) is swallowed; the
    // window keeps painting, and other windows (a box) get theirs.
    virtual void setBusy(bool busy) = 0;

    // The chooser: its rows (the choice stays when its key is among them),
    // and its value.
    virtual void showGroups(const std::vector<StockGroup>& groups) = 0;
    virtual void setChosenGroup(std::optional<std::int32_t> key) = 0;
    virtual std::optional<std::int32_t> chosenGroup() const = 0;

    // The shared message box (the run's boxes and the window's own), and
    // the general error report.
    virtual MessageBox& messages() = 0;
    virtual ErrorReporter& errors() = 0;
    // The password dialog: the answer, nothing on Cancel. Waits for the user,
    // handling events meanwhile.
    virtual std::optional<std::string> askPassword(const std::string& label) = 0;
    // Opens the question whether to stop the run (title, text, Yes/No, No the
    // default) without waiting for it; its answer goes to
    // MainPresenter::stopAnswered. closeStopQuestion closes it as No.
    virtual void askToStop(const std::string& title, const std::string& text) = 0;
    virtual void closeStopQuestion() = 0;
    // A stop signal came: the open boxes are confirmed (Yes for the stop
    // question, OK for others) and an open password dialog cancelled. True
    // when there was any.
    virtual bool confirmOpenBoxes() = 0;
    // Closes the window (MainPresenter::closeRequested decides); false when
    // it stays open.
    virtual bool close() = 0;

    // The window's thread. post: from any thread, action runs on the
    // window's thread later, in the order posted (dropped should the window
    // go first). handleEventsUntil: the window's thread handles its events
    // (waiting for them) until done() holds; a post wakes it to look again.
    // repeat: action on the window's thread every interval, for the
    // window's life.
    virtual void post(std::function<void()> action) = 0;
    virtual void handleEventsUntil(const std::function<bool()>& done) = 0;
    virtual void repeat(std::chrono::milliseconds interval, std::function<void()> action) = 0;
};

} // namespace tesvira
