/*
 * Hands each request straight to one system or C library call, keeping no state between calls.
 */
#include "platform/ProcessSecrets.h"

#include <string.h>
#include <sys/prctl.h>

namespace tesvira::platform {

void makeProcessNonDumpable() noexcept { ::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0); }

void wipeMemory(void* memory, std::size_t size) noexcept { ::explicit_bzero(memory, size); }

} // namespace tesvira::platform
