/*
 * Keeps a stop request in two atomics that signal handlers or the program itself set and other
 * code polls. A request made without a signal leaves the signal number at 0.
 */
#include "import/StopRequest.h"

#include "dbaccess/Error.h"

#include <atomic>
#include <csignal>
#include <string>

namespace tesvira {
namespace {

// Written by the signal handlers, which may run on any thread.
std::atomic<bool> requested{false};
std::atomic<int> firstSignal{0};
static_assert(std::atomic<bool>::is_always_lock_free && std::atomic<int>::is_always_lock_free,
              "the stop request is set from a signal handler");

constexpr int kStopSignals[] = {SIGTERM, SIGINT, SIGHUP};

extern "C" void recordStopSignal(int signal) {
    int none = 0;
    // Succeeds only while 0 is stored, so a SIGINT (2) after a SIGTERM (15) leaves 15.
    firstSignal.compare_exchange_strong(none, signal);
    // Set after the number, so code that sees a signal's request finds its number too.
    requested.store(true);
}

} // namespace

void installStopSignalHandlers() {
    struct sigaction action {};
    action.sa_handler = recordStopSignal;
    sigemptyset(&action.sa_mask);
    // Lets restartable system calls resume after the handler instead of failing with EINTR.
    action.sa_flags = SA_RESTART;
    for (const int signal : kStopSignals) {
        if (::sigaction(signal, &action, nullptr) != 0) {
            throw Error(std::to_string(signal) + " Numaralı Sinyal İçin İşleyici Kurulamadı");
        }
    }
}

void requestStop() noexcept { requested.store(true); }

bool stopRequested() noexcept { return requested.load(); }

int stopSignal() noexcept { return firstSignal.load(); }

void clearStopRequest() noexcept {
    requested.store(false);
    firstSignal.store(0);
}

} // namespace tesvira
