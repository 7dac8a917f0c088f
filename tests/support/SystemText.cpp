/*
 * Converts between UTF-8 strings and paths by way of std::u8string, whose character type tells the
 * path the encoding; the Windows environment lookup goes through the same path conversions for
 * both the name and the value.
 */
#include "support/SystemText.h"

#include <cstdlib>

namespace tesvira::test {
namespace fs = std::filesystem;

std::string environmentText(const char* name) {
#ifdef _WIN32
    const fs::path wideName(std::u8string(name, name + std::char_traits<char>::length(name)));
    const wchar_t* value = ::_wgetenv(wideName.c_str());
    return value ? utf8FromPath(fs::path(std::wstring(value))) : std::string();
#else
    const char* value = std::getenv(name);
    return value ? value : "";
#endif
}

fs::path pathFromUtf8(const std::string& text) { return fs::path(std::u8string(text.begin(), text.end())); }

std::string utf8FromPath(const fs::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

} // namespace tesvira::test
