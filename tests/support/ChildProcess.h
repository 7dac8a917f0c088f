// A program run in a process of its own, started with an argument vector
// (never through a shell): its standard output is read line by line while it
// runs, every wait is bounded, and a child still running at the end is killed
// and reaped. runProgram runs one to its end and returns what it wrote.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tesvira::test {

struct ChildProcessOptions {
    // Added to this process's environment ("NAME=value"), each in place of
    // a variable of the same name.
    std::vector<std::string> environment;
    // Standard error goes where standard output goes; otherwise where this
    // process's goes, unless standardError names a place.
    bool withStandardError = false;
    // An open descriptor (a file, a terminal) that the child's standard error
    // goes to; -1: see withStandardError.
    int standardError = -1;
    // What the child reads on its standard input, which then ends (at most
    // a pipe's buffer, 64 KiB); nothing: it shares this process's, unless
    // standardInputPath names a file.
    std::optional<std::string> standardInput;
    // A file (such as /dev/zero) that the child's standard input reads,
    // when standardInput is not given.
    std::optional<std::string> standardInputPath;
    // The child leads a process group of its own, so signals, and the kill
    // at the end, reach every process it starts in turn.
    bool ownProcessGroup = false;
};

class ChildProcess {
public:
    // Starts argv[0] (a path, or a name looked up in PATH) with the given
    // arguments, this process's environment and the options. Standard output
    // comes here. Throws std::runtime_error when the program cannot be
    // started.
    explicit ChildProcess(const std::vector<std::string>& argv, const ChildProcessOptions& options = {});
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // Reads output until a line equal to `line` (without its line feed)
    // arrives: true then; false when the output ends or the time is up first.
    bool waitForLine(const std::string& line, std::chrono::milliseconds timeout);
    // The same for the first line that starts with prefix.
    bool waitForLineStartingWith(const std::string& prefix, std::chrono::milliseconds timeout);
    // Sends a signal (to its whole group when it leads one).
    void signal(int number);
    // Reads the rest of the output and waits for the end: the wait status
    // (see waitpid), or nothing when the child has not ended in time (it is
    // then killed).
    std::optional<int> wait(std::chrono::milliseconds timeout);

    // The child's process id, as the database's monitoring tables show it
    // (MON$REMOTE_PID) for a connection made over the network.
    pid_t pid() const noexcept { return pid_; }

    // Every complete line of output so far.
    const std::vector<std::string>& lines() const noexcept { return lines_; }
    // How many output lines start with prefix.
    int countLines(const std::string& prefix) const;

private:
    // Reads what is there, waiting until the deadline; false at the end of
    // the output or when the time is up.
    bool readSome(std::chrono::steady_clock::time_point deadline);
    bool waitForMatch(const std::function<bool(const std::string&)>& matches, std::chrono::milliseconds timeout);

    // The process, or its group: what signals go to.
    pid_t target() const noexcept { return ownGroup_ ? -pid_ : pid_; }

    pid_t pid_ = -1;
    bool ownGroup_ = false;
    int output_ = -1;
    bool ended_ = false;
    std::string pending_;
    std::vector<std::string> lines_;
};

// A program run to its end.
struct ProgramResult {
    // The wait status (see waitpid); nothing when it did not end in time and
    // was killed.
    std::optional<int> status;
    // Standard output and standard error together.
    std::string output;

    // Ended by itself with exit status 0.
    bool succeeded() const noexcept;
};

// Runs argv (see ChildProcess) with the extra environment to its end, for at
// most timeout.
ProgramResult runProgram(const std::vector<std::string>& argv, const std::vector<std::string>& environment = {},
                         std::chrono::milliseconds timeout = std::chrono::minutes(5));

} // namespace tesvira::test
