#pragma once

#include "import/ImportHost.h"
#include "import/MessageBox.h"

#include <chrono>
#include <functional>
#include <optional>
#include <string>

namespace tesvira {

class WindowView;

// Database work beside the window: a call into the database client may wait
// for a server for a long time, and the window must keep painting and
// following stop requests meanwhile.

// Runs work in a std::thread of its own while the window's thread handles
// its events (WindowView::handleEventsUntil), and returns when the work is
// done, raising what it raised.
void runBesideEvents(WindowView& view, const std::function<void()>& work);

// The run's host and message box as the worker thread sees them. Each call is
// carried out on the window's thread (WindowView::post) while the worker
// waits (a message box until its OK); what a call raises there goes to the
// view's error report, as an event handler's error does, and the worker goes
// on. beforeEachCall runs there first (a run that calls its host is not waiting
// for the server). Progress goes without waiting, at most every
// kRepaintInterval and always for the last line, and reaches the window
// before anything the run asks afterwards. host and messages must live as
// long as the view.
class WorkerHost final : public ImportHost, public MessageBox {
public:
    static constexpr std::chrono::milliseconds kRepaintInterval{100};

    WorkerHost(WindowView& view, ImportHost& host, MessageBox& messages, std::function<void()> beforeEachCall);

    void setStatus(const std::string& text) override;
    void readingListNamed(const std::string& fileName) override;
    void closeMainWindow() override;
    void reportProgress(const RunProgress& progress) override;
    void show(const std::string& text, const std::string& title) override;

    // Runs action on the window's thread and waits for it.
    void onWindow(const std::function<void()>& action);

private:
    WindowView& view_;
    ImportHost& host_;
    MessageBox& messages_;
    std::function<void()> beforeEachCall_;
    std::optional<std::chrono::steady_clock::time_point> lastProgress_;
};

} // namespace tesvira
