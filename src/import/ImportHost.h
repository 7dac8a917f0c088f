#pragma once

#include <cstdint>
#include <string>

namespace tesvira {

// What the import run needs from the program it runs in: the window, the
// command line, a test or a benchmark each give their own.
class ImportHost {
public:
    virtual ~ImportHost() = default;
    // Replaces the status line (UTF-8).
    virtual void setStatus(const std::string& text) = 0;
    // Closes the main window, which ends the program.
    virtual void closeMainWindow() = 0;
    // How far the run has read through the list, in bytes; called once a line.
    // A window may repaint its progress display here; it must not run input.
    virtual void reportProgress(std::uint64_t /*bytesRead*/, std::uint64_t /*totalBytes*/) {}
};

} // namespace tesvira
