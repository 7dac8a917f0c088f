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
    void readingListNamed(const std::string& fileName) override { listNames.push_back(fileName); }
    void closeMainWindow() override { closed = true; }
    void reportProgress(const RunProgress& progress) override {
        if (progress.finished) return;
        ++lines;
        if (progress.bytesRead > progress.totalBytes) throw std::logic_error("progress past the end of the list");
        if (onLine) onLine(lines);
    }

    std::vector<std::string> statuses;
    std::vector<std::string> listNames;
    bool closed = false;
    int lines = 0;
    std::function<void(int)> onLine;
};

} // namespace tesvira::test
