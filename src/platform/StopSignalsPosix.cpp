#include "platform/StopSignals.h"

#include <signal.h>
#include <string.h>

#include <atomic>
#include <cstdlib>

namespace tesvira::platform {
namespace {

// Written by the signal handlers, which may run on any thread.
std::atomic<int> firstSignal{0};
static_assert(std::atomic<int>::is_always_lock_free, "the stop signal is recorded by a signal handler");

constexpr int kStopSignals[] = {SIGTERM, SIGINT, SIGHUP};

extern "C" void recordStopSignal(int signal) {
    int none = 0;
    firstSignal.compare_exchange_strong(none, signal);
}

} // namespace

bool installStopSignalHandlers(std::string& refused) {
    struct sigaction action {};
    action.sa_handler = recordStopSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signal : kStopSignals) {
        if (::sigaction(signal, &action, nullptr) != 0) {
            refused = std::to_string(signal);
            return false;
        }
    }
    return true;
}

bool stopSignalArrived() noexcept { return firstSignal.load() != 0; }

std::optional<StopSignal> firstStopSignal() {
    const int signal = firstSignal.load();
    if (signal == 0) return std::nullopt;
    const char* name = ::sigabbrev_np(signal);
    return StopSignal{name ? "SIG" + std::string(name) : std::to_string(signal), 128 + signal};
}

// The session's end (SIGTERM) gives a program time enough on these systems:
// the deadline keeps its own limit.
bool systemEndsProgramSoon() noexcept { return false; }

void clearStopSignal() noexcept { firstSignal.store(0); }

void endProcessNow(int status) noexcept { std::_Exit(status); }

} // namespace tesvira::platform
