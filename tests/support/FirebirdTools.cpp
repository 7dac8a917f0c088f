/*
 * Runs Firebird's command-line tools for tests and turns a failed run into an exception that
 * carries the tool's output. The tool calls share one helper, which fixes the locale so that
 * messages and header text stay the same on every machine. Whether a database file is open is read
 * from the kernel's lock table instead, without starting a tool.
 */
#include "support/FirebirdTools.h"

#include "support/ChildProcess.h"
#include "support/TempDir.h"

#include <sys/stat.h>

#include <fstream>
#include <sstream>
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
    // The temporary stream is closed at the end of this statement, so the script is fully written
    // before isql opens it.
    std::ofstream(input, std::ios::binary) << script;
    run({TESVIRA_ISQL, "-q", "-b", "-i", input});
}

void runGfix(const std::string& databasePath, const std::vector<std::string>& arguments) {
    std::vector<std::string> argv{TESVIRA_GFIX};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    argv.push_back(databasePath);
    run(argv);
}

std::string databaseHeader(const std::string& databasePath) { return run({TESVIRA_FBSTAT, "-h", databasePath}); }

bool engineHoldsFile(const std::string& databasePath) {
    struct stat status {};
    if (::stat(databasePath.c_str(), &status) != 0) return false;
    // "1: FLOCK  ADVISORY  READ 24023 fe:00:10953298 0 EOF": the sixth field
    // ends with the file's inode.
    const std::string inode = ":" + std::to_string(status.st_ino);
    std::ifstream locks("/proc/locks");
    for (std::string line; std::getline(locks, line);) {
        std::istringstream fields(line);
        std::string number, kind, advisory, access, pid, device;
        fields >> number >> kind >> advisory >> access >> pid >> device;
        // The colon kept in front of the inode stops a partial match: ":298" does not fit a field
        // ending in ":10953298".
        if (kind == "FLOCK" && device.size() > inode.size() &&
            device.compare(device.size() - inode.size(), inode.size(), inode) == 0) {
            return true;
        }
    }
    return false;
}

std::vector<std::string> isqlHolderCommand(const std::string& scriptPath) {
    // The shell gets the path as $0, so quotes or spaces in it are not parsed. The sleep keeps the
    // pipe open after the script, so isql waits for more input with its connection open.
    return {"sh", "-c", std::string("{ cat \"$0\"; sleep 300; } | ") + TESVIRA_ISQL + " -q", scriptPath};
}

std::string holderScript(const std::string& databasePath) {
    return "CONNECT '" + databasePath + "' USER 'SYSDBA';\nSELECT 1 FROM RDB$DATABASE;\n";
}

} // namespace tesvira::test
