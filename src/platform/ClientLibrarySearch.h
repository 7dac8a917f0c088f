#pragma once

#include <string>
#include <vector>

namespace tesvira::platform {

// Where the Firebird client library is looked for when the settings name
// none, in the order to try them (UTF-8).
//
// POSIX: libfbclient.so.2, by name (the system's search).
//
// Windows: fbclient.dll, then gds32.dll, beside the program (full paths);
// then the Firebird install that the registry names (HKLM\SOFTWARE\Firebird
// Project\Firebird Server\Instances, value DefaultInstance: the install's
// folder), read in the 64-bit and in the 32-bit view: for a 32-bit program on
// a 64-bit Windows a 64-bit install's WOW64\fbclient.dll first, then each
// install's fbclient.dll and its bin\fbclient.dll (Firebird 2.x), the ones of
// the program's width first (those of the other width are tried too, so that
// a failure can say that only such a client was found); last fbclient.dll
// and gds32.dll by name, for the system's search (platform/SharedLibrary.h:
// never the current folder nor PATH; where Windows lacks the safe search
// flags, system32's files by full path instead). Files that do not exist
// are left out, the names for the system's search aside.
std::vector<std::string> defaultClientLibraries();

// The width of this program's code in bits: 32 or 64.
constexpr int programWidth() noexcept { return static_cast<int>(sizeof(void*) * 8); }

} // namespace tesvira::platform
