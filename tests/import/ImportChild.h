// The headless import (import_child) in a process of its own, with its input
// and output on pipes, so that a test can follow it line by line, let it go on
// from a hold, or kill it.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace tesvira::test {

class ImportChild {
public:
    // Only against a hang: every wait for the child ends after this.
    static constexpr std::chrono::seconds kHangGuard{120};

    // Starts import_child with these arguments (database, list, options).
    explicit ImportChild(const std::vector<std::string>& arguments);
    // Kills and reaps a child that still runs.
    ~ImportChild();
    ImportChild(const ImportChild&) = delete;
    ImportChild& operator=(const ImportChild&) = delete;

    // The next line of its output, without the line end; nothing at the end
    // of its output. Throws std::runtime_error when the hang guard runs out.
    std::optional<std::string> readLine();
    // Reads up to and including this line; false when the output ends first.
    bool readUntil(const std::string& line);
    // Everything it still prints, up to the end of its output.
    std::vector<std::string> readRest();
    // Writes a line to its standard input.
    void send(const std::string& line);
    void kill();
    // Waits for its end and returns the wait status.
    int wait();

private:
    pid_t pid_ = -1;
    int input_ = -1;
    int output_ = -1;
    std::string pending_;
};

} // namespace tesvira::test
