#pragma once

#include "import/ImportHost.h"

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace tesvira::test {

// The import run's host without a window: records the status texts and the
// close, and calls onLine with the number of each data line as the run
// reaches it, so a test can inject a fault at a chosen line.
class RecordingHost : public ImportHost {
public:
    void setStatus(const std::string& text) override { statuses.push_back(text); }
    void closeMainWindow() override { closed = true; }
    void reportProgress(std::uint64_t bytesRead, std::uint64_t totalBytes) override {
        ++lines;
        if (bytesRead > totalBytes) throw std::logic_error("progress past the end of the list");
        if (onLine) onLine(lines);
    }

    std::vector<std::string> statuses;
    bool closed = false;
    int lines = 0;
    std::function<void(int)> onLine;
};

} // namespace tesvira::test
