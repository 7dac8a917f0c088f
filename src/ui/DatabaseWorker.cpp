/*
 * Moves blocking work to a second thread while the calling thread keeps handling events, and
 * carries the worker's calls back to the window's thread. Requests that need an answer or an order
 * block the worker; progress is queued and thinned out.
 */
#include "ui/DatabaseWorker.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <atomic>
#include <exception>
#include <thread>

namespace tesvira {

void runBesideEventLoop(const std::function<void()>& work) {
    std::exception_ptr failure;
    std::atomic<bool> done{false};
    std::thread worker([&] {
        try {
            work();
        } catch (...) {
            // An exception leaving the thread function would call std::terminate, so it is kept
            // for the calling thread.
            failure = std::current_exception();
        }
        // Must precede the wake-up event: otherwise the loop could handle that event, still read
        // false and wait again with nothing left to wake it.
        done.store(true);
        // Wakes this thread, which waits for events below.
        QMetaObject::invokeMethod(
            qApp, [] {}, Qt::QueuedConnection);
    });
    while (!done.load()) QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    // The worker uses this function's locals by reference, so it must have ended before they go.
    worker.join();
    if (failure) std::rethrow_exception(failure);
}

WorkerHost::WorkerHost(QObject& window, ImportHost& host, MessageBox& messages, std::function<void()> beforeEachCall)
    : window_(window), host_(host), messages_(messages), beforeEachCall_(std::move(beforeEachCall)) {}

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
    // The first report passes because the clock is not yet valid. A report 40 ms after the last
    // one sent is dropped without restarting the clock.
    if (!lastLine && clock_.isValid() && clock_.elapsed() < kRepaintInterval.count()) return;
    clock_.start();
    // Queued: it may run after this object is gone, never after the window.
    ImportHost* host = &host_;
    QMetaObject::invokeMethod(
        &window_,
        [host, before = beforeEachCall_, progress] {
            if (before) before();
            host->reportProgress(progress);
        },
        Qt::QueuedConnection);
}

void WorkerHost::show(const std::string& text, const std::string& title) {
    onWindow([this, &text, &title] { messages_.show(text, title); });
}

void WorkerHost::onWindow(const std::function<void()>& action) {
    // Blocks until the action has run, which keeps the captured references valid. Calling this on
    // the window's own thread would deadlock.
    QMetaObject::invokeMethod(
        &window_,
        [this, &action] {
            if (beforeEachCall_) beforeEachCall_();
            action();
        },
        Qt::BlockingQueuedConnection);
}

} // namespace tesvira
