#pragma once

#include <string>
#include <string_view>

namespace tesvira {

// UTF-8 and UTF-16, for the chooser's text, whose positions (the typed part,
// the selection) count UTF-16 units as the toolkits' text fields do. A byte
// that is not UTF-8, or a surrogate without its pair, becomes U+FFFD.
std::u16string utf16FromUtf8(std::string_view utf8);
std::string utf8FromUtf16(std::u16string_view utf16);

} // namespace tesvira
