#include "dbaccess/SecretMemory.h"

#include <string.h>
#include <sys/prctl.h>

namespace tesvira {

void keepSecretsOutOfDumps() noexcept { ::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0); }

void wipe(std::string& text) noexcept {
    // Within its capacity a resize never reallocates, so the bytes past the
    // text's end are overwritten too.
    text.resize(text.capacity());
    ::explicit_bzero(text.data(), text.size());
    text.clear();
}

} // namespace tesvira
