#include "platform/SystemErrorText.h"
#include "platform/WindowsText.h"

#include <windows.h>

namespace tesvira::platform {
namespace {

// The system's message for a Win32 error code (GetLastError), in the given
// language, as UTF-8 without the line end Windows puts after it; empty when
// it has none in that language.
std::string messageFor(int code, DWORD language) {
    wchar_t* text = nullptr;
    const DWORD length =
        ::FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                         nullptr, static_cast<DWORD>(code), language, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    if (length == 0 || text == nullptr) return {};
    std::wstring_view view(text, length);
    while (!view.empty() &&
           (view.back() == L'\r' || view.back() == L'\n' || view.back() == L' ' || view.back() == L'.'))
        view.remove_suffix(1);
    std::string utf8 = windows::utf8FromWide(view);
    ::LocalFree(text);
    return utf8;
}

std::string orNumber(std::string text, int code) {
    return text.empty() ? "Windows error " + std::to_string(code) : text;
}

} // namespace

// Error codes on Windows are Win32's (GetLastError).
std::string systemErrorText(int code) { return orNumber(messageFor(code, 0), code); }

std::string systemErrorTextInEnglish(int code) {
    std::string text = messageFor(code, MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US));
    // Only ASCII may pass: a Windows without the English texts gives none or
    // falls back to its own language.
    for (const char c : text) {
        if (static_cast<unsigned char>(c) >= 0x80) {
            text.clear();
            break;
        }
    }
    return orNumber(text, code);
}

} // namespace tesvira::platform
