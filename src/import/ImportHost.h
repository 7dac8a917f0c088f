#pragma once

#include <cstdint>
#include <string>

namespace tesvira {

// What the import run needs from the window it runs in. The window implements
// it; tests and the benchmark implement it without a screen.
class ImportHost {
public:
    virtual ~ImportHost() = default;
    // Replaces the status line (Windows-1254 text).
    virtual void setStatus(const std::string& text) = 0;
    // Lets the window paint and process waiting events, then returns.
    virtual void handlePendingEvents() = 0;
    // Closes the main window, which ends the program.
    virtual void closeMainWindow() = 0;
    // How far the run has read through the list, in bytes; called once a line.
    // The window may repaint its progress display here; it must not run input.
    virtual void reportProgress(std::uint64_t /*bytesRead*/, std::uint64_t /*totalBytes*/) {}
};

} // namespace tesvira
