// A program run in a process of its own for tests that signal or kill it
// midway: its standard output is read line by line while it runs, every wait
// is bounded, and a child still running at the end is killed and reaped.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tesvira::test {

class ChildProcess {
public:
    // Starts argv[0] (a path) with the given arguments and this process's
    // environment plus extraEnvironment ("NAME=value"). Standard output comes
    // here; standard error goes where this process's goes. Throws
    // std::runtime_error when the program cannot be started.
    explicit ChildProcess(const std::vector<std::string>& argv,
                          const std::vector<std::string>& extraEnvironment = {});
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // Reads output until a line equal to `line` (without its line feed)
    // arrives: true then; false when the output ends or the time is up first.
    bool waitForLine(const std::string& line, std::chrono::milliseconds timeout);
    // The same for the first line that starts with prefix.
    bool waitForLineStartingWith(const std::string& prefix, std::chrono::milliseconds timeout);
    // Sends a signal.
    void signal(int number);
    // Reads the rest of the output and waits for the end: the wait status
    // (see waitpid), or nothing when the child has not ended in time (it is
    // then killed).
    std::optional<int> wait(std::chrono::milliseconds timeout);

    // Every complete line of output so far.
    const std::vector<std::string>& lines() const noexcept { return lines_; }
    // How many output lines start with prefix.
    int countLines(const std::string& prefix) const;

private:
    // Reads what is there, waiting until the deadline; false at the end of
    // the output or when the time is up.
    bool readSome(std::chrono::steady_clock::time_point deadline);
    bool waitForMatch(const std::function<bool(const std::string&)>& matches, std::chrono::milliseconds timeout);

    pid_t pid_ = -1;
    int output_ = -1;
    bool ended_ = false;
    std::string pending_;
    std::vector<std::string> lines_;
};

} // namespace tesvira::test
