#pragma once

#include "import/ImportHost.h"
#include "import/MessageBox.h"

#include <QElapsedTimer>

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

class QObject;

namespace tesvira {

// Database work beside the window: a call into the database client may wait
// for a server for a long time, and the window must keep painting and
// following stop requests meanwhile.

// Runs work in a thread of its own while this thread handles events, and
// returns when the work is done, raising what it raised. Not a nested
// QEventLoop: once the application was told to quit (a run closing the
// window), such a loop would not run again, while the worker may still wait
// for this thread.
void runBesideEventLoop(const std::function<void()>& work);

// The run's host and message box as the worker thread sees them. Each call is
// carried out on the thread of `window` while the worker waits (a message box
// until its OK); beforeEachCall runs there first (a run that calls its host is
// not waiting for the server). Progress goes without waiting, at most every
// kRepaintInterval and always for the last line, and reaches the window before
// anything the run asks afterwards. host and messages must live as long as
// the window.
class WorkerHost final : public ImportHost, public MessageBox {
public:
    static constexpr std::chrono::milliseconds kRepaintInterval{100};

    WorkerHost(QObject& window, ImportHost& host, MessageBox& messages, std::function<void()> beforeEachCall);

    void setStatus(const std::string& text) override;
    void readingListNamed(const std::string& fileName) override;
    void closeMainWindow() override;
    void reportProgress(const RunProgress& progress) override;
    void show(const std::string& text, const std::string& title) override;

    // Runs action on the window's thread and waits for it.
    void onWindow(const std::function<void()>& action);

private:
    QObject& window_;
    ImportHost& host_;
    MessageBox& messages_;
    std::function<void()> beforeEachCall_;
    QElapsedTimer clock_;
};

} // namespace tesvira
