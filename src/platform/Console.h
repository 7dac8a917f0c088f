#pragma once

#include <cstdio>
#include <string_view>

namespace tesvira::platform {

// The program's text output (UTF-8 inside). writeText writes utf8 to stream
// (stdout or stderr, or any other C stream) as it is, with one exception on
// Windows: when stream is stdout or stderr and that is a console, the text is
// written to the console in UTF-16 (WriteConsoleW), so that Turkish letters
// show right whatever the console's code page. Redirected to a file or a
// pipe, the output is UTF-8 bytes on every system (on Windows in binary
// mode: "\n" stays one byte). Nothing is thrown; a failed write is lost, as
// one of the C streams' would be.
void writeText(std::FILE* stream, std::string_view utf8) noexcept;

inline void writeOut(std::string_view utf8) noexcept { writeText(stdout, utf8); }
inline void writeErr(std::string_view utf8) noexcept { writeText(stderr, utf8); }

} // namespace tesvira::platform
