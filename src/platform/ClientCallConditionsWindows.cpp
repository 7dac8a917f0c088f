#include "platform/ClientCallConditions.h"

namespace tesvira::platform {
namespace {

// Windows needs no conditions around the client's calls: the client reads
// its configuration whatever the C runtime's locale, file names and passwords
// travel as UTF-8 with isc_dpb_utf8_filename, and the console's stop events
// come on a thread of their own instead of interrupting a call. ready() only
// needs something to point at.
char nothingToPrepare;

} // namespace

ClientCallConditions::ClientCallConditions() noexcept : locale_(&nothingToPrepare) {}

ClientCallConditions::~ClientCallConditions() = default;

void ClientCallConditions::enter() const noexcept {}

void ClientCallConditions::leave() noexcept {}

void ClientCallConditions::beforeEachCall() noexcept {}

void ClientCallConditions::withLocale(const std::function<void()>& work) const { work(); }

} // namespace tesvira::platform
