#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

namespace tesvira {

// Ends the process when a program that was asked to stop (import/StopRequest.h)
// has not ended in time. A call into the database client that waits for a
// server that does not answer cannot be interrupted, and the run finishes its
// line only when that call returns; the program ends anyway, and what was
// committed before stays in the database.
//
// On expiry it writes one line to standard error, runs the expiry action (the
// run's last journal row, the command line's summary), flushes the standard
// streams and ends the process at once, without running destructors, exit
// handlers or a library's detach code (platform::endProcessNow), with the
// status the stop would have given: 128 + the number of the signal that
// asked, or 0 when no signal did.
//
// A request that the system follows by ending the program a few seconds
// later (Windows: the console closed, log-off, shutdown) gets a deadline
// within that time (platform::kLimitBeforeTheSystemEnds), so that the
// journal's last row and the summary are still written.
class StopDeadline {
public:
    static constexpr std::chrono::milliseconds kLimit{10000};
    static constexpr std::chrono::milliseconds kWatchInterval{100};

    // The limit an arming counts when the deadline's own is limit: shorter
    // when the system ends the program soon.
    static std::chrono::milliseconds limitFor(std::chrono::milliseconds limit, bool systemEndsProgramSoon);

    explicit StopDeadline(std::chrono::milliseconds limit = kLimit) : limit_(limit) {}
    ~StopDeadline(); // stops watching, cancel()
    StopDeadline(const StopDeadline&) = delete;
    StopDeadline& operator=(const StopDeadline&) = delete;

    std::chrono::milliseconds limit() const;
    // The limit of the armings from now on; one that counts keeps its own.
    void setLimit(std::chrono::milliseconds limit);

    // Starts counting the limit (limitFor the requests so far); while it
    // counts, later calls change nothing.
    void arm();
    // Arms the deadline once a stop is requested: a thread looks at the
    // request every kWatchInterval. For a front end whose only thread may be
    // waiting in a client call when the signal comes (the command line).
    // Should a request that the system follows by ending the program come
    // later (the console closed after Ctrl+C), the counting is shortened to
    // what remains of that request's limit. Ends with the deadline's life.
    void armOnStopRequest();
    // Stops counting; the process goes on. Harmless when not counting.
    void cancel();
    bool armed() const;

    // What to do at expiry, on the deadline's own thread, just before the
    // process ends; it must not wait for a thread that may be blocked in a
    // client call. Empty: nothing. Setting or clearing it waits for an
    // action that runs at that moment, so what the action refers to may go
    // once it is cleared.
    void setExpiryAction(std::function<void()> action);

    // Sets an expiry action for its own life.
    class ActionScope {
    public:
        ActionScope(StopDeadline& deadline, std::function<void()> action) : deadline_(deadline) {
            deadline_.setExpiryAction(std::move(action));
        }
        ~ActionScope() { deadline_.setExpiryAction({}); }
        ActionScope(const ActionScope&) = delete;
        ActionScope& operator=(const ActionScope&) = delete;

    private:
        StopDeadline& deadline_;
    };

private:
    void wait(std::uint64_t generation);
    void watch();
    // The counting ends within limit from now at the latest.
    void shortenTo(std::chrono::milliseconds limit);
    [[noreturn]] void expire();

    std::chrono::milliseconds limit_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    bool armed_ = false;
    std::uint64_t generation_ = 0;                 // of the last arming or cancel
    std::chrono::steady_clock::time_point expiry_; // of the arming that counts
    std::thread counter_;
    bool watching_ = false;
    std::thread watcher_;
    std::mutex actionMutex_;
    std::function<void()> expiryAction_;
};

} // namespace tesvira
