/*
 * Turns the exception being handled into a titled text and passes it to a reporter. runReported
 * catches what an action throws and calls reportCurrentException, which rethrows it to learn its
 * type, composes the message and takes the title from the executable's name. The reporter pointers
 * are atomic globals that own nothing, so a reporter must outlive its time in use.
 */
#include "app/ErrorReport.h"

#include "app/LoginRefusal.h"
#include "dbaccess/Error.h"
#include "platform/Console.h"
#include "platform/DatabasePaths.h"
#include "platform/ProgramPaths.h"

#include <atomic>
#include <cstdio>

namespace tesvira {
namespace {

std::atomic<ErrorReporter*> reporterInUse{nullptr};
std::atomic<ErrorReporter*> defaultReporter{nullptr};

class StandardErrorReporter final : public ErrorReporter {
public:
    void report(const std::string& text, const std::string& title) override {
        // Keeps a report on one line: the text "a", line feed, "b" under the title T prints "T: a
        // / b".
        std::string line = title + ": ";
        for (const char c : text) {
            if (c == '\n') {
                line += " / ";
            } else {
                line += c;
            }
        }
        platform::writeErr(line + "\n");
        std::fflush(stderr);
    }
};

ErrorReporter& lastResort() noexcept {
    // Built at first use, so it is there even for an error reported during static initialisation.
    static StandardErrorReporter standardError;
    return standardError;
}

// The length of the UTF-8 sequence that starts with lead (1 for a byte that
// starts none).
std::size_t sequenceLength(unsigned char lead) {
    // Continuation bytes (0x80 to 0xBF) and bytes from 0xF8 up give 1, so the result is never
    // zero.
    if (lead >= 0xF0 && lead < 0xF8) return 4;
    if (lead >= 0xE0) return lead < 0xF0 ? 3 : 1;
    if (lead >= 0xC0) return 2;
    return 1;
}

} // namespace

ErrorReporter& currentErrorReporter() noexcept {
    if (ErrorReporter* reporter = reporterInUse.load()) return *reporter;
    if (ErrorReporter* reporter = defaultReporter.load()) return *reporter;
    return lastResort();
}

void setErrorReporter(ErrorReporter* reporter) noexcept { reporterInUse.store(reporter); }

void setDefaultErrorReporter(ErrorReporter* reporter) noexcept { defaultReporter.store(reporter); }

std::string withLineBreaks(std::string text) {
    std::string broken;
    broken.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r') {
            // Skipping the line feed makes the pair one break, not two.
            if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
            broken += '\n';
        } else {
            broken += text[i];
        }
    }
    return broken;
}

std::string applicationTitleFor(const std::string& executableFileName) {
    // Windows names folders with backslashes too.
    const std::size_t slash = executableFileName.find_last_of(platform::kDrivePathsAreLocal ? "/\\" : "/");
    const std::string name = slash == std::string::npos ? executableFileName : executableFileName.substr(slash + 1);
    // Without a dot, find gives npos and the whole name is kept; a name that starts with a dot
    // gives an empty title.
    const std::string stem = name.substr(0, name.find('.'));
    if (stem.empty()) return stem;
    // The first character as written (all of its bytes), the others' ASCII
    // capitals lowered.
    const std::size_t first = std::min(sequenceLength(static_cast<unsigned char>(stem[0])), stem.size());
    // For "ÇAM.bin" the first two bytes, which form "Ç", are copied together and "AM" is lowered,
    // giving "Çam".
    std::string title = stem.substr(0, first);
    for (std::size_t i = first; i < stem.size(); ++i) {
        const char c = stem[i];
        title += c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    }
    return title;
}

std::string applicationTitle() { return applicationTitleFor(platform::executablePath()); }

std::string withClosingPeriod(const std::string& message) {
    // The cast makes the bytes of non-ASCII letters count as 128 and above, so a message ending in
    // "ı" gets its period. One ending in "!" gets none, as "!" sorts before ".".
    if (!message.empty() && static_cast<unsigned char>(message.back()) > '.') return message + '.';
    return message;
}

void reportCurrentException(ErrorReporter& reporter, const std::string& lead) noexcept {
    try {
        // Nothing is put between the lead and what follows, so a lead meant as its own line must
        // bring its line break.
        std::string message = lead;
        try {
            throw;
        } catch (const DbError& error) {
            if (error.loginRefused()) {
                const std::string hint = loginRefusalHint();
                if (!hint.empty()) message += hint + "\r\n";
            }
            message += errorText(error);
        } catch (...) {
            message += currentErrorText();
        }
        reporter.report(withLineBreaks(withClosingPeriod(message)), applicationTitle());
    } catch (...) {
        // The report itself failed (out of memory, say); there is nowhere
        // left to show it, and the program goes on as it would after the box.
    }
}

bool runReported(ErrorReporter& reporter, const std::function<void()>& action) noexcept {
    try {
        action();
        return true;
    } catch (...) {
        // Has to be called inside this handler, because it rethrows the current exception.
        reportCurrentException(reporter);
        return false;
    }
}

} // namespace tesvira
