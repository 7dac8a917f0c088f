#include "platform/ClientCallConditions.h"

#include <locale.h>
#include <pthread.h>
#include <signal.h>

#include <cerrno>

namespace tesvira::platform {
namespace {

// The signals a program ends on when asked to (session end, Ctrl-C, closed
// terminal), which it may handle itself.
const sigset_t& heldBackSignals() {
    static const sigset_t set = [] {
        sigset_t signals;
        sigemptyset(&signals);
        for (const int signal : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&signals, signal);
        return signals;
    }();
    return set;
}

// What enter() replaced on this thread, for leave().
thread_local sigset_t previousMask;
thread_local locale_t previousLocale = nullptr;

locale_t asLocale(void* locale) { return static_cast<locale_t>(locale); }

} // namespace

ClientCallConditions::ClientCallConditions() noexcept
    : locale_(::newlocale(LC_ALL_MASK, "C.UTF-8", static_cast<locale_t>(0))) {}

ClientCallConditions::~ClientCallConditions() {
    if (locale_) ::freelocale(asLocale(locale_));
}

void ClientCallConditions::enter() const noexcept {
    ::pthread_sigmask(SIG_BLOCK, &heldBackSignals(), &previousMask);
    previousLocale = ::uselocale(asLocale(locale_));
}

void ClientCallConditions::leave() noexcept {
    ::uselocale(previousLocale);
    ::pthread_sigmask(SIG_SETMASK, &previousMask, nullptr);
}

void ClientCallConditions::beforeEachCall() noexcept { errno = 0; }

void ClientCallConditions::withLocale(const std::function<void()>& work) const {
    const locale_t previous = ::uselocale(asLocale(locale_));
    try {
        work();
    } catch (...) {
        ::uselocale(previous);
        throw;
    }
    ::uselocale(previous);
}

} // namespace tesvira::platform
