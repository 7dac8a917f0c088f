/*
 * Moves blocking work off the window's thread and carries that work's calls back to it as posted
 * actions. runBesideEvents starts the thread and keeps events running until the work ends;
 * meanwhile the work can call a WorkerHost, whose methods block in onWindow until their action has
 * run. Progress posts copies and returns at once, sharing the view's queue, so order holds between
 * both paths.
 */
#include "presenter/WorkerHost.h"

#include "app/ErrorReport.h"
#include "presenter/WindowView.h"

#include <atomic>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>

namespace tesvira {

void runBesideEvents(WindowView& view, const std::function<void()>& work) {
    std::exception_ptr failure;
    std::atomic<bool> done{false};
    std::thread worker([&] {
        try {
            work();
        } catch (...) {
            // Written before done is set and read only after join(), so failure needs no lock.
            failure = std::current_exception();
        }
        done.store(true);
        // Wakes the window's thread, which waits for events.
        view.post([] {});
    });
    view.handleEventsUntil([&done] { return done.load(); });
    worker.join();
    if (failure) std::rethrow_exception(failure);
}

WorkerHost::WorkerHost(WindowView& view, ImportHost& host, MessageBox& messages, std::function<void()> beforeEachCall)
    : view_(view), host_(host), messages_(messages), beforeEachCall_(std::move(beforeEachCall)) {}

void WorkerHost::setStatus(const std::string& text) {
    onWindow([this, &text] { host_.setStatus(text); });
}

void WorkerHost::readingListNamed(const std::string& fileName) {
    onWindow([this, &fileName] { host_.readingListNamed(fileName); });
}

void WorkerHost::closeMainWindow() {
    onWindow([this] { host_.closeMainWindow(); });
}

void WorkerHost::reportProgress(const RunProgress& progress) {
    const bool lastLine = progress.finished || progress.bytesRead >= progress.totalBytes;
    const auto now = std::chrono::steady_clock::now();
    // After a post at 0 ms, a call at 60 ms is dropped and one at 120 ms posts; dropped calls
    // leave lastProgress_ alone, so frequent calls cannot hold updates back forever.
    if (!lastLine && lastProgress_ && now - *lastProgress_ < kRepaintInterval) return;
    lastProgress_ = now;
    // Not waited for: it may run after this object is gone, never after the
    // view (which drops what it has not run when it goes).
    ImportHost* host = &host_;
    WindowView* view = &view_;
    view_.post([view, host, before = beforeEachCall_, progress] {
        runReported(view->errors(), [&] {
            if (before) before();
            host->reportProgress(progress);
        });
    });
}

void WorkerHost::show(const std::string& text, const std::string& title) {
    onWindow([this, &text, &title] { messages_.show(text, title); });
}

// Must not be called on the window's thread, which would then wait for an action only it can run.
// Capturing locals by reference works because this returns only after done is set.
void WorkerHost::onWindow(const std::function<void()>& action) {
    std::mutex mutex;
    std::condition_variable finished;
    bool done = false;
    view_.post([&] {
        runReported(view_.errors(), [&] {
            if (beforeEachCall_) beforeEachCall_();
            action();
        });
        // Notifying under the lock keeps the waiter from returning and destroying finished while
        // it is still in use.
        const std::lock_guard<std::mutex> lock(mutex);
        done = true;
        finished.notify_one();
    });
    std::unique_lock<std::mutex> lock(mutex);
    finished.wait(lock, [&done] { return done; });
}

} // namespace tesvira
