#pragma once

#include "presenter/MainPresenter.h"
#include "presenter/WindowView.h"

#include "support/RecordingErrorReporter.h"
#include "support/RecordingMessageBox.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace tesvira::test {

// A window without a toolkit for the presenter's tests: it records what the
// presenter shows, in order, as lines in `calls` ("status: …", "counts: …",
// "progress: 1000", "progress: hidden", "update: off", "busy: on", "groups: 3",
// "chosen: 30", "password: label", "stop question: title|text",
// "close question", "close: yes"), with the current state beside them. The
// window's thread is the test's: post() queues, and handleEventsUntil runs
// the queue (and the repeated actions when due) until the work is done.
// Boxes and the error report are recorded, never shown.
class RecordingView final : public WindowView {
public:
    // The presenter that close() asks, as a window's close event does.
    MainPresenter* presenter = nullptr;

    std::vector<std::string> calls;
    std::string status;
    std::string counts;
    bool countsShown = false;
    std::optional<int> progress;
    bool updateEnabled = true;
    bool busy = false;
    std::vector<StockGroup> groups;
    std::optional<std::int32_t> chosen;
    bool closed = false;
    bool stopQuestionOpen = false;

    RecordingMessageBox boxes;
    RecordingErrorReporter errorReports;
    // The password dialog's answers, in turn; none left: Cancel.
    std::deque<std::optional<std::string>> passwords;
    // Runs when the password dialog is up, as a user would meanwhile.
    std::function<void()> whilePasswordAsked;
    // Whether a box or dialog is open for a stop signal to confirm.
    std::function<bool()> onConfirmOpenBoxes;

    void showStatus(const std::string& text) override;
    void startCounts() override;
    void showCounts(const std::string& text) override;
    void showProgress(std::optional<int> thousandths) override;
    void enableUpdate(bool enabled) override;
    void setBusy(bool busy) override;
    void showGroups(const std::vector<StockGroup>& groups) override;
    void setChosenGroup(std::optional<std::int32_t> key) override;
    std::optional<std::int32_t> chosenGroup() const override { return chosen; }
    MessageBox& messages() override { return boxes; }
    ErrorReporter& errors() override { return errorReports; }
    std::optional<std::string> askPassword(const std::string& label) override;
    void askToStop(const std::string& title, const std::string& text) override;
    void closeStopQuestion() override;
    bool confirmOpenBoxes() override;
    bool close() override;
    void post(std::function<void()> action) override;
    void handleEventsUntil(const std::function<bool()>& done) override;
    void repeat(std::chrono::milliseconds interval, std::function<void()> action) override;

    // Runs what was posted and the repeated actions that are due, for about
    // this long.
    void handleEventsFor(std::chrono::milliseconds time);
    // The recorded calls that begin with prefix.
    std::vector<std::string> callsStartingWith(const std::string& prefix) const;
    std::vector<std::pair<std::string, std::string>> shown() const;

private:
    struct Repeated {
        std::chrono::milliseconds interval;
        std::function<void()> action;
        std::chrono::steady_clock::time_point due;
    };
    // Runs one round: the queue, then what is due; waits up to `wait` for a post first.
    void handleRound(std::chrono::milliseconds wait);

    std::mutex mutex_;
    std::condition_variable posted_;
    std::deque<std::function<void()>> queue_;
    std::vector<Repeated> repeated_;
};

} // namespace tesvira::test
