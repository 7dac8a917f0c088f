#pragma once

#include <string>
#include <string_view>

namespace tesvira::win32 {

// The window's UTF-8 texts as the wide (UTF-16) Win32 calls take them, and
// back; a byte that is not UTF-8, or a surrogate without its pair, becomes
// U+FFFD.
std::wstring wide(std::string_view utf8);
std::string utf8(std::wstring_view text);

} // namespace tesvira::win32
