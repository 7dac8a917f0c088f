#include "import/StopDeadline.h"

#include "import/StopRequest.h"

#include <cstdio>
#include <cstdlib>

namespace tesvira {

StopDeadline::~StopDeadline() {
    {
        std::lock_guard lock(mutex_);
        watching_ = false;
    }
    wake_.notify_all();
    if (watcher_.joinable()) watcher_.join();
    cancel();
}

void StopDeadline::arm() {
    std::lock_guard lock(mutex_);
    if (armed_) return;
    // A counter cancelled before has ended (cancel() joins it).
    armed_ = true;
    counter_ = std::thread([this] { wait(); });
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
}

void StopDeadline::cancel() {
    {
        std::lock_guard lock(mutex_);
        armed_ = false;
    }
    wake_.notify_all();
    if (counter_.joinable() && counter_.get_id() != std::this_thread::get_id()) counter_.join();
}

bool StopDeadline::armed() const {
    std::lock_guard lock(mutex_);
    return armed_;
}

void StopDeadline::wait() {
    std::unique_lock lock(mutex_);
    if (wake_.wait_for(lock, limit_, [this] { return !armed_; })) return;
    std::fputs("tesvira: sunucu yanıt vermiyor, program yine de bitiriliyor; kaydedilenler veritabanında kaldı\n",
               stderr);
    std::fflush(nullptr);
    const int signal = stopSignal();
    std::_Exit(signal != 0 ? 128 + signal : 0);
}

} // namespace tesvira
