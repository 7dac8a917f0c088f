#include "platform/ProcessSecrets.h"

#include <windows.h>

namespace tesvira::platform {

// What Windows allows a program against dumps of itself: no crash dump from
// Windows Error Reporting (SEM_NOGPFAULTERRORBOX: a crash of this process no
// longer invokes it, so neither its report nor a LocalDumps file is made).
// There is no counterpart of Linux's non-dumpable flag: the same user's
// programs (a debugger, Task Manager's "Create dump file") and an
// administrator can still read the process's memory while it runs.
void makeProcessNonDumpable() noexcept { ::SetErrorMode(::GetErrorMode() | SEM_NOGPFAULTERRORBOX); }

void wipeMemory(void* memory, std::size_t size) noexcept { ::SecureZeroMemory(memory, size); }

} // namespace tesvira::platform
