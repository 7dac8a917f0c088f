#pragma once

#include "support/SummaryLine.h"

#include <sys/wait.h>

#include <optional>
#include <string>
#include <vector>

namespace tesvira::test {

// What a finished run of the program left: its wait status, its standard
// output by line and its standard error; the last line of the output is the
// command line's summary.
struct ToolRun {
    std::optional<int> status;    // wait status
    std::vector<std::string> out; // standard output, by line
    std::string err;              // standard error

    int exitStatus() const { return status && WIFEXITED(*status) ? WEXITSTATUS(*status) : -1; }
    std::string summary() const { return out.empty() ? std::string() : out.back(); }
    // The summary line without its journal.
    std::string counts() const { return summary().substr(0, summary().find(" journal=")); }
    std::string journal() const {
        const std::optional<std::vector<std::string>> values = summaryValues(summary());
        return values ? values->back() : "<no summary line>";
    }
    // Everything it wrote, standard output first.
    std::string all() const {
        std::string text;
        for (const std::string& line : out) text += line + "\n";
        return text + err;
    }
};

} // namespace tesvira::test
