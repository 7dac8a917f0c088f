#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace tesvira {

// The program's paths are UTF-8 strings; std::filesystem::path takes a
// std::string in the system's narrow encoding, which on Windows is the ANSI
// code page (it cannot write every name). These go through UTF-8 on every
// system (on POSIX they change nothing).
inline std::filesystem::path utf8Path(std::string_view utf8) {
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

inline std::string utf8String(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

} // namespace tesvira
