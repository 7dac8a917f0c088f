#include "support/SystemText.h"
#include "support/TestDatabase.h"

#include <filesystem>
#include <stdexcept>
#include <string>

// The test databases on Windows: the client is fbclient.dll (under Wine the
// tests' bridge to Debian's client), and a fresh database is a copy of the
// template that tests/windows/run_windows_tests.sh made of the schema file on
// the Linux side with isql and gfix (dialect 1, WIN1254, asynchronous writes,
// no automatic sweep, as the Linux side's templates): the file STEM.fdb, for
// the schema file STEM.sql, in the folder TESVIRA_WINDOWS_TEST_TEMPLATES names.
namespace tesvira::test {
namespace fs = std::filesystem;

const FbClient& client() {
    static FbClient instance("fbclient.dll");
    return instance;
}

void createDatabase(const std::string& path, const std::string& schemaFile) {
    const std::string folder = environmentText("TESVIRA_WINDOWS_TEST_TEMPLATES");
    if (folder.empty())
        throw std::runtime_error(
            "TESVIRA_WINDOWS_TEST_TEMPLATES is not set: run through tests/windows/run_windows_tests.sh");
    const fs::path templatePath = pathFromUtf8(folder) / (fs::path(schemaFile).stem().string() + ".fdb");
    if (!fs::is_regular_file(templatePath))
        throw std::runtime_error("no template database for " + schemaFile + " in " + folder);
    fs::copy_file(templatePath, pathFromUtf8(path), fs::copy_options::overwrite_existing);
}

} // namespace tesvira::test
