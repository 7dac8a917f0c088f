#include "support/TempDir.h"

#include <random>
#include <stdexcept>

// The temporary folder on Windows (mingw has no mkdtemp): a new folder of a
// random name under the user's temporary folder, never one that exists.
namespace tesvira::test {
namespace fs = std::filesystem;

TempDir::TempDir() {
    std::random_device seed;
    std::mt19937_64 random(seed());
    for (int attempt = 0; attempt < 100; ++attempt) {
        const fs::path candidate = fs::temp_directory_path() / ("tesvira-test-" + std::to_string(random()));
        if (fs::create_directory(candidate)) {
            path_ = candidate.string();
            return;
        }
    }
    throw std::runtime_error("no temporary folder could be made");
}

} // namespace tesvira::test
