#pragma once

#include <cstddef>

namespace tesvira::platform {

// Makes the process non-dumpable (prctl PR_SET_DUMPABLE 0 on Linux): no core
// dump is written, and other processes of the same user can no longer attach
// to it or read its memory. Lasts until the process ends or runs another
// program; calling it again is harmless. On Windows only the first holds: a
// crash invokes no Windows Error Reporting, so it writes no dump
// (SEM_NOGPFAULTERRORBOX); the same user's programs and an administrator can
// still read the memory of the running process (a debugger, Task Manager's
// "Create dump file").
void makeProcessNonDumpable() noexcept;

// Overwrites size bytes at memory with zeros in a way the compiler keeps
// (explicit_bzero; SecureZeroMemory on Windows).
void wipeMemory(void* memory, std::size_t size) noexcept;

} // namespace tesvira::platform
