#pragma once

#include <string>

namespace tesvira::platform {

// The operating system's text for one of its error codes (errno on POSIX),
// in the process locale's language and encoding.
std::string systemErrorText(int code);

// The same text in the system's neutral language (the C locale: ASCII
// English), for messages that must read the same under every locale.
std::string systemErrorTextInEnglish(int code);

} // namespace tesvira::platform
