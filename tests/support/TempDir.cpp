#include "support/TempDir.h"

#include <fstream>
#include <iterator>

// What every system shares; the folder is made by TempDirPosix.cpp or
// TempDirWindows.cpp.
namespace tesvira::test {
namespace fs = std::filesystem;

TempDir::~TempDir() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
}

std::string fileText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

} // namespace tesvira::test
