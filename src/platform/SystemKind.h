#pragma once

namespace tesvira::platform {

// Which system the program was built for, where a text or a rule differs
// between them (help texts, templates) and no call to the system is needed.
#ifdef _WIN32
inline constexpr bool kIsWindows = true;
#else
inline constexpr bool kIsWindows = false;
#endif

} // namespace tesvira::platform
