#pragma once

#include "support/SystemText.h"

#include <filesystem>
#include <string>

namespace tesvira::test {

// A folder under the system's temporary folder, removed with everything in it.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const noexcept { return path_; }
    // The path of a file in it, name and result in UTF-8.
    std::string file(const std::string& name) const { return utf8FromPath(path_ / pathFromUtf8(name)); }

private:
    std::filesystem::path path_;
};

// The whole content of a file, as bytes; empty when it cannot be read.
std::string fileText(const std::filesystem::path& path);

} // namespace tesvira::test
