/*
 * Runs isql, gfix and fbstat through one helper that turns an unsuccessful end, a timeout
 * included, into an exception.
 */
#include "support/FirebirdTools.h"

#include "support/ChildProcess.h"
#include "support/TempDir.h"

#include <fstream>
#include <stdexcept>

namespace tesvira::test {
namespace {

// The tool's output when it succeeded.
std::string run(const std::vector<std::string>& argv) {
    const ProgramResult result = runProgram(argv, {"LC_ALL=C"});
    if (!result.succeeded()) throw std::runtime_error(argv.front() + " failed: " + result.output);
    return result.output;
}

} // namespace

void runIsql(const std::string& script) {
    TempDir dir;
    const std::string input = dir.file("script.sql");
    // The unnamed stream is closed at the end of this statement, so the whole script is in the
    // file before isql opens it.
    std::ofstream(input, std::ios::binary) << script;
    // With -b isql stops at the first error and exits with a failure status, which makes run
    // throw.
    run({TESVIRA_ISQL, "-q", "-b", "-i", input});
}

void runGfix(const std::string& databasePath, const std::vector<std::string>& arguments) {
    std::vector<std::string> argv{TESVIRA_GFIX};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    argv.push_back(databasePath);
    run(argv);
}

std::string databaseHeader(const std::string& databasePath) { return run({TESVIRA_FBSTAT, "-h", databasePath}); }

} // namespace tesvira::test
