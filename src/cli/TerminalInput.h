#pragma once

#include <cstddef>
#include <string>

namespace tesvira {

// One line of secret input, as readSecretLine read it.
struct SecretLine {
    enum class Outcome {
        // text holds the line, possibly empty.
        Read,
        // The input ended before its first byte.
        NoInput,
        // The line is longer than the limit; reading stopped as soon as that
        // was certain, and nothing of it is kept.
        TooLong,
        // A read failed (error holds its errno); nothing is kept.
        Failed,
    };
    Outcome outcome = Outcome::NoInput;
    std::string text;
    int error = 0;
};

// Reads one line of at most maxBytes bytes from the file descriptor, a byte
// at a time, so that nothing after it is taken from the input: without echo
// and after a prompt (when not null) on standard error when it is a
// terminal. The line ends at a line feed (a carriage return before it is
// dropped) or at the end of input. Reads no more than maxBytes + 2 bytes.
// The process is made non-dumpable first (keepSecretsOutOfDumps), and no
// copy of the line is left behind; the caller wipes text after use.
SecretLine readSecretLine(int fd, const char* prompt, std::size_t maxBytes);

} // namespace tesvira
