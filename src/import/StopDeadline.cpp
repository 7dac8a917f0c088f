#include "import/StopDeadline.h"

#include "import/StopRequest.h"

#include <algorithm>
#include <cstdio>

namespace tesvira {

StopDeadline::~StopDeadline() {
    std::thread watcher;
    {
        std::lock_guard lock(mutex_);
        watching_ = false;
        watcher = std::move(watcher_);
    }
    wake_.notify_all();
    if (watcher.joinable()) watcher.join();
    cancel();
}

void StopDeadline::arm() {
    std::thread finished;
    {
        std::lock_guard lock(mutex_);
        if (armed_) return;
        // A counter that was cancelled has ended or is about to: it only
        // leaves its wait.
        finished = std::move(counter_);
        armed_ = true;
        const std::uint64_t generation = ++generation_;
        expiry_ = std::chrono::steady_clock::now() + limitFor(limit_, platform::systemEndsProgramSoon());
        counter_ = std::thread([this, generation] { wait(generation); });
    }
    if (finished.joinable()) finished.join();
}

void StopDeadline::armOnStopRequest() {
    std::lock_guard lock(mutex_);
    if (watching_) return;
    watching_ = true;
    watcher_ = std::thread([this] { watch(); });
}

void StopDeadline::watch() {
    {
        std::unique_lock lock(mutex_);
        while (!stopRequested()) {
            wake_.wait_for(lock, kWatchInterval);
            if (!watching_) return;
        }
    }
    arm();
    std::unique_lock lock(mutex_);
    while (!platform::systemEndsProgramSoon()) {
        wake_.wait_for(lock, kWatchInterval);
        if (!watching_) return;
    }
    lock.unlock();
    shortenTo(limitFor(limit(), true));
}

std::chrono::milliseconds StopDeadline::limitFor(std::chrono::milliseconds limit, bool systemEndsProgramSoon) {
    return systemEndsProgramSoon ? std::min(limit, platform::kLimitBeforeTheSystemEnds) : limit;
}

void StopDeadline::shortenTo(std::chrono::milliseconds limit) {
    {
        std::lock_guard lock(mutex_);
        if (!armed_) return;
        expiry_ = std::min(expiry_, std::chrono::steady_clock::now() + limit);
    }
    wake_.notify_all();
}

void StopDeadline::cancel() {
    std::thread counter;
    {
        std::lock_guard lock(mutex_);
        armed_ = false;
        ++generation_;
        // Taken out under the lock, so that an arm() at the same moment
        // never meets a thread that is being joined.
        if (counter_.get_id() != std::this_thread::get_id()) counter = std::move(counter_);
    }
    wake_.notify_all();
    if (counter.joinable()) counter.join();
}

std::chrono::milliseconds StopDeadline::limit() const {
    std::lock_guard lock(mutex_);
    return limit_;
}

void StopDeadline::setLimit(std::chrono::milliseconds limit) {
    std::lock_guard lock(mutex_);
    limit_ = limit;
}

bool StopDeadline::armed() const {
    std::lock_guard lock(mutex_);
    return armed_;
}

void StopDeadline::setExpiryAction(std::function<void()> action) {
    std::lock_guard lock(actionMutex_);
    expiryAction_ = std::move(action);
}

// Counts for one arming, up to its expiry (which only ever comes closer): a
// cancel, or a later arming, ends it.
void StopDeadline::wait(std::uint64_t generation) {
    {
        std::unique_lock lock(mutex_);
        while (generation_ == generation) {
            if (std::chrono::steady_clock::now() >= expiry_) break;
            wake_.wait_until(lock, expiry_);
        }
        if (generation_ != generation) return;
    }
    expire();
}

void StopDeadline::expire() {
    std::fputs("tesvira: sunucu yanıt vermiyor, program yine de bitiriliyor; kaydedilenler veritabanında kaldı\n",
               stderr);
    {
        // Held until the process ends: the action's objects stay alive.
        std::unique_lock lock(actionMutex_);
        if (expiryAction_) {
            try {
                expiryAction_();
            } catch (...) {
                // The process ends all the same.
            }
        }
        std::fflush(nullptr);
        const std::optional<StopSignal> signal = stopSignal();
        platform::endProcessNow(signal ? signal->exitStatus : 0);
    }
}

} // namespace tesvira
