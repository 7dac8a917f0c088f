#pragma once

#include <cstdint>
#include <string>

namespace tesvira {

// How far a run has come, for a progress display.
struct RunProgress {
    std::uint64_t bytesRead = 0; // of the list's file
    std::uint64_t totalBytes = 0;
    std::int64_t lines = 0; // data lines read, the one just begun included
    std::int64_t added = 0; // cards added (committed) so far
    bool finished = false;  // the run has gone through its lines (or stopped)
};

// What the import run needs from the program it runs in: the window, the
// command line, a test or a benchmark each give their own.
class ImportHost {
public:
    virtual ~ImportHost() = default;
    // Replaces the status line (UTF-8).
    virtual void setStatus(const std::string& text) = 0;
    // The run reads the list under another name than KAMUSTOK.TXT (the same
    // letters in another case, as a copy from Windows may have): the front
    // end says which file it reads.
    virtual void readingListNamed(const std::string& fileName) = 0;
    // Closes the main window, which ends the program.
    virtual void closeMainWindow() = 0;
    // How far the run has come; called once a line, as the line begins, and
    // once more, finished, when the run has gone through its lines or was
    // asked to stop. A window may repaint its progress display here; it must
    // not run input.
    virtual void reportProgress(const RunProgress& /*progress*/) {}
};

} // namespace tesvira
