/*
 * Writes an import run's messages to one stream and keeps a redrawn progress line from mixing with
 * them. Boxes and error reports pass through boxLine, which folds them into one line, and then
 * printLine, which erases a progress line still on screen before it writes. reportProgress draws
 * that line and sets progressShown_, the flag by which printLine and endProgress know whether
 * there is anything to erase.
 */
#include "cli/ConsoleHost.h"

#include "platform/Console.h"

namespace tesvira {
namespace {

// Back to the start of the line and erase it.
constexpr const char* kClearLine = "\r\033[K";

} // namespace

ConsoleHost::ConsoleHost(std::FILE* errors, bool progress) : errors_(errors), progress_(progress) {}

std::string ConsoleHost::boxLine(std::string_view utf8Title, std::string_view utf8Text) {
    std::string line(utf8Title);
    line += ": ";
    for (std::size_t i = 0; i < utf8Text.size(); ++i) {
        const char c = utf8Text[i];
        if (c == '\r' || c == '\n') {
            // The line feed of a CR LF pair is skipped, so the pair gives one separator: "a\r\nb"
            // becomes "a / b", while "a\n\nb" becomes "a /  / b".
            if (c == '\r' && i + 1 < utf8Text.size() && utf8Text[i + 1] == '\n') ++i;
            line += " / ";
        } else {
            line += c;
        }
    }
    return line;
}

void ConsoleHost::printLine(const std::string& line) {
    if (progressShown_) {
        platform::writeText(errors_, kClearLine);
        progressShown_ = false;
    }
    platform::writeText(errors_, line + "\n");
    std::fflush(errors_);
}

void ConsoleHost::show(const std::string& text, const std::string& title) { printLine(boxLine(title, text)); }

void ConsoleHost::report(const std::string& text, const std::string& title) { printLine(boxLine(title, text)); }

void ConsoleHost::readingListNamed(const std::string& fileName) {
    printLine("tesvira: liste " + fileName + " adıyla okunuyor (KAMUSTOK.TXT yerine)");
}

void ConsoleHost::reportProgress(const RunProgress& progress) {
    if (!progress_ || progress.finished) return;
    const Clock::time_point now = Clock::now();
    if (progress.lines <= 1) started_ = now;
    // At 4 redraws a second, reports less than 250 ms after the last drawing are dropped. After
    // printLine has cleared the line the limit does not apply, so the next report restores it at
    // once.
    if (progressShown_ && now - lastDrawn_ < std::chrono::milliseconds(1000 / kRedrawsPerSecond)) return;
    lastDrawn_ = now;
    // An empty list counts as 100 percent, which avoids dividing by zero. The cap on bytesRead
    // keeps the figure from passing 100; 150 of 600 bytes gives 25.
    const std::uint64_t percent =
        progress.totalBytes == 0 ? 100 : std::min(progress.bytesRead, progress.totalBytes) * 100 / progress.totalBytes;
    const double seconds = std::chrono::duration<double>(now - started_).count();
    const long long perSecond = seconds > 0 ? static_cast<long long>(static_cast<double>(progress.lines) / seconds) : 0;
    platform::writeText(errors_, std::string(kClearLine) + "%" + std::to_string(percent) + "  " +
                                     std::to_string(progress.lines) + " satır okundu  " +
                                     std::to_string(progress.added) + " kart eklendi  " + std::to_string(perSecond) +
                                     " satır/sn");
    std::fflush(errors_);
    progressShown_ = true;
}

void ConsoleHost::endProgress() {
    if (!progressShown_) return;
    platform::writeText(errors_, kClearLine);
    std::fflush(errors_);
    progressShown_ = false;
}

} // namespace tesvira
