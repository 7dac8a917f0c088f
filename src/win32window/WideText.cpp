#include "win32window/WideText.h"

#include "presenter/Utf16.h"

namespace tesvira::win32 {

// wchar_t is UTF-16 on Windows, as char16_t is.
static_assert(sizeof(wchar_t) == sizeof(char16_t));

std::wstring wide(std::string_view utf8) {
    const std::u16string text = utf16FromUtf8(utf8);
    return std::wstring(text.begin(), text.end());
}

std::string utf8(std::wstring_view text) { return utf8FromUtf16(std::u16string(text.begin(), text.end())); }

} // namespace tesvira::win32
