#pragma once

// Inside the OS floor only (its Windows side): the conversions between the
// UTF-8 text of the program and the UTF-16 text of the Win32 calls.

#include <string>
#include <string_view>

namespace tesvira::platform::windows {

// UTF-8 to UTF-16; invalid sequences become U+FFFD.
std::wstring wideFromUtf8(std::string_view text);

// UTF-16 to UTF-8; unpaired surrogates become U+FFFD.
std::string utf8FromWide(std::wstring_view text);

} // namespace tesvira::platform::windows
