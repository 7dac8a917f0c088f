#pragma once

#include <string>
#include <string_view>

namespace tesvira {

// Windows-1254 (Turkish) <-> UTF-8. The core keeps every text as Windows-1254
// bytes; the fixed Turkish texts are written in the sources as UTF-8 and turned
// into Windows-1254 once, and tests use the reverse to read what was stored.

// UTF-8 to Windows-1254; a character the code page lacks becomes '?'.
std::string cp1254FromUtf8(std::string_view utf8);

// Windows-1254 to UTF-8; the five unassigned bytes become U+FFFD.
std::string utf8FromCp1254(std::string_view cp1254);

} // namespace tesvira
