#pragma once

#include <string>

namespace tesvira::platform {

// The operating system's text for one of its error codes (errno on POSIX),
// in the process locale's language and encoding. On Windows for a Win32 code
// (GetLastError), in the user's language, UTF-8, without the line end and
// full stop that Windows puts after it.
std::string systemErrorText(int code);

// The same text in the system's neutral language (the C locale: ASCII
// English), for messages that must read the same under every locale.
std::string systemErrorTextInEnglish(int code);

} // namespace tesvira::platform
