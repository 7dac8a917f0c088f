#pragma once

#include "app/ErrorReport.h"
#include "import/ImportHost.h"
#include "import/MessageBox.h"
#include "import/RunSummary.h"

#include <chrono>
#include <cstdio>
#include <string>
#include <string_view>

namespace tesvira {

// The import run's host on a terminal or in a script. What the window shows
// in a box goes to standard error as one line "Title: text" (UTF-8, the
// text's line breaks as " / "), and the run goes on at once, as after OK;
// the general error report likewise, titled with the program's title.
//
// When standard error is a terminal, it also shows a progress line (percent
// of the list, lines read, cards added, lines a second), redrawn in place
// with '\r' at most kRedrawsPerSecond times a second and cleared before any
// other line; on a pipe or in a file there is none.
class ConsoleHost final : public ImportHost, public MessageBox, public ErrorReporter {
public:
    static constexpr int kRedrawsPerSecond = 4;

    // progress: whether to show the progress line (standard error is a terminal).
    ConsoleHost(std::FILE* errors, bool progress);

    // Clears the progress line; the run has ended.
    void endProgress();

    // The run's host: the status line and the window have no place here.
    void setStatus(const std::string&) override {}
    // Says which file is read, when it is not named KAMUSTOK.TXT.
    void readingListNamed(const std::string& fileName) override;
    void closeMainWindow() override {}
    void reportProgress(const RunProgress& progress) override;

    // The shared message box.
    void show(const std::string& text, const std::string& title) override;
    // The general error report.
    void report(const std::string& text, const std::string& title) override;

    // "Title: text" in one line: CR LF, CR and LF each become " / ".
    static std::string boxLine(std::string_view utf8Title, std::string_view utf8Text);

private:
    void printLine(const std::string& line);

    using Clock = std::chrono::steady_clock;
    std::FILE* errors_;
    bool progress_;
    bool progressShown_ = false;
    Clock::time_point started_{};
    Clock::time_point lastDrawn_{};
};

} // namespace tesvira
