#include "import/StopRequest.h"

#include "dbaccess/Error.h"

#include <atomic>
#include <string>

namespace tesvira {
namespace {

// A stop the program itself requested; a signal's is the platform's.
std::atomic<bool> requested{false};

} // namespace

void installStopSignalHandlers() {
    std::string refused;
    if (!platform::installStopSignalHandlers(refused)) {
        throw Error(refused + " Numaralı Sinyal İçin İşleyici Kurulamadı");
    }
}

void requestStop() noexcept { requested.store(true); }

bool stopRequested() noexcept { return requested.load() || platform::stopSignalArrived(); }

std::optional<StopSignal> stopSignal() { return platform::firstStopSignal(); }

void clearStopRequest() noexcept {
    requested.store(false);
    platform::clearStopSignal();
}

} // namespace tesvira
