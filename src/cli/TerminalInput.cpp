#include "cli/TerminalInput.h"

#include "dbaccess/SecretMemory.h"
#include "platform/Console.h"
#include "platform/ProcessSecrets.h"
#include "platform/Terminal.h"

#include <cstdio>
#include <optional>

namespace tesvira {

SecretLine readSecretLine(int fd, const char* prompt, std::size_t maxBytes) {
    keepSecretsOutOfDumps();
    const bool terminal = platform::isTerminal(fd);
    if (terminal && prompt) {
        platform::writeErr(prompt);
        std::fflush(stderr);
    }
    SecretLine result;
    std::string& line = result.text;
    // Never reallocated, so no copy of what was read is left in memory given
    // up: the line, a carriage return and one byte more at most.
    line.reserve(maxBytes + 2);
    bool gotAnything = false;
    {
        std::optional<platform::EchoOff> echoOff; // its end discards what a terminal still holds
        if (terminal) echoOff.emplace(fd);
        char c = 0;
        for (;;) {
            const int n = platform::readByte(fd, c, result.error);
            if (n < 0) {
                result.outcome = SecretLine::Outcome::Failed;
                break;
            }
            if (n == 0) break;
            gotAnything = true;
            if (c == '\n') break;
            line += c;
            // Too long whatever follows: maxBytes + 1 bytes, unless the last
            // is a carriage return that a line feed would drop.
            if (line.size() > maxBytes + 1 || (line.size() == maxBytes + 1 && line.back() != '\r')) {
                result.outcome = SecretLine::Outcome::TooLong;
                break;
            }
        }
        platform::wipeMemory(&c, sizeof c);
    }
    if (terminal) platform::writeErr("\n"); // the Enter the terminal did not echo
    if (result.outcome == SecretLine::Outcome::NoInput && gotAnything) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        result.outcome = line.size() <= maxBytes ? SecretLine::Outcome::Read : SecretLine::Outcome::TooLong;
    }
    if (result.outcome != SecretLine::Outcome::Read) wipe(line);
    return result;
}

} // namespace tesvira
