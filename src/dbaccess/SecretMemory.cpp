#include "dbaccess/SecretMemory.h"

#include "platform/ProcessSecrets.h"

namespace tesvira {

void keepSecretsOutOfDumps() noexcept { platform::makeProcessNonDumpable(); }

void wipe(std::string& text) noexcept {
    // Within its capacity a resize never reallocates, so the bytes past the
    // text's end are overwritten too.
    text.resize(text.capacity());
    platform::wipeMemory(text.data(), text.size());
    text.clear();
}

} // namespace tesvira
