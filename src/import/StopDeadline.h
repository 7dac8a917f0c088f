#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace tesvira {

// Ends the process when a program that was asked to stop (import/StopRequest.h)
// has not ended in time. A call into the database client that waits for a
// server that does not answer cannot be interrupted, and the run finishes its
// line only when that call returns; the program ends anyway, and what was
// committed before stays in the database.
//
// On expiry it writes one line to standard error, flushes the standard
// streams and ends the process at once, without running destructors or exit
// handlers, with the status the stop would have given: 128 + the number of
// the signal that asked, or 0 when no signal did.
class StopDeadline {
public:
    static constexpr std::chrono::milliseconds kLimit{10000};
    static constexpr std::chrono::milliseconds kWatchInterval{100};

    explicit StopDeadline(std::chrono::milliseconds limit = kLimit) : limit_(limit) {}
    ~StopDeadline();  // stops watching, cancel()
    StopDeadline(const StopDeadline&) = delete;
    StopDeadline& operator=(const StopDeadline&) = delete;

    // Starts counting the limit; while it counts, later calls change nothing.
    void arm();
    // Arms the deadline once a stop is requested: a thread looks at the
    // request every kWatchInterval. For a front end whose only thread may be
    // waiting in a client call when the signal comes (the command line).
    // Ends with the deadline's life.
    void armOnStopRequest();
    // Stops counting; the process goes on. Harmless when not counting.
    void cancel();
    bool armed() const;

private:
    void wait();
    void watch();

    std::chrono::milliseconds limit_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    bool armed_ = false;
    std::thread counter_;
    bool watching_ = false;
    std::thread watcher_;
};

} // namespace tesvira
