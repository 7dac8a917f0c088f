#pragma once

#include <filesystem>
#include <string>

namespace tesvira::test {

// A variable of the environment as UTF-8 text ("" when it is not set). On
// Windows it is read as UTF-16, so that Turkish letters pass whatever the ANSI
// code page.
std::string environmentText(const char* name);

// A path from UTF-8 text, and the UTF-8 text of a path. On Windows a narrow
// std::filesystem::path is read in the ANSI code page, which cannot hold every
// Turkish name; these never go through it.
std::filesystem::path pathFromUtf8(const std::string& text);
std::string utf8FromPath(const std::filesystem::path& path);

} // namespace tesvira::test
