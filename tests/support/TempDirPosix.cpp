#include "support/TempDir.h"

#include <stdexcept>
#include <stdlib.h>

// The temporary folder on POSIX: mkdtemp's, under the system's temporary
// folder.
namespace tesvira::test {
namespace fs = std::filesystem;

TempDir::TempDir() {
    std::string pattern = (fs::temp_directory_path() / "tesvira-test-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

} // namespace tesvira::test
