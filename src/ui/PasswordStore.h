#pragma once

#include <QString>

#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>

namespace tesvira {

// The password as the program start read it from the credential store, and
// how that went.
struct PasswordRead {
    enum class Outcome {
        // A password was stored and read.
        Read,
        // The store answered that it holds none. A locked keyring answers the
        // same (QtKeychain 0.13 cannot tell the two apart).
        NotFound,
        // The store could not be reached: no session bus, no Secret Service
        // on it, or no answer in time.
        StoreUnreachable,
    };
    Outcome outcome = Outcome::NotFound;
    std::string password;  // UTF-8; empty unless read
    QString reason;        // the store's own explanation when unreachable
};

// What the report of a login that the server refused says before the
// server's own text: how the password was obtained and what to do (Turkish,
// lines broken by "\n").
QString loginRefusalHint(const PasswordRead& read);

// Goes on with the error being handled; a login that the server refused goes
// on as an Error whose text starts with hint (when there is one). Call it only
// inside a catch block.
[[noreturn]] void rethrowWithLoginRefusalHint(const QString& hint);

// The database password in the operating system's credential store (the
// Secret Service on a Linux desktop), under the service "Tesvira" and the
// database user's name. Both calls wait for the store, at most `timeout`;
// they need an application object and run its events meanwhile.
class PasswordStore {
public:
    static constexpr const char* kService = "Tesvira";
    // Long enough for the user to answer the store's own unlock prompt.
    static constexpr std::chrono::milliseconds kTimeout{60000};

    // After this long without an answer, --set-password says that it waits.
    static constexpr std::chrono::milliseconds kWaitNotice{2000};

    // The stored password and how it was obtained; without one the caller
    // connects with an empty password.
    static PasswordRead read(const QString& user, std::chrono::milliseconds timeout = kTimeout);

    // Stores the password; on failure returns the store's explanation.
    // stillWaiting, when given, is called once if the store has not answered
    // after kWaitNotice.
    static std::optional<QString> write(const QString& user, const std::string& password,
                                        std::chrono::milliseconds timeout = kTimeout,
                                        const std::function<void()>& stillWaiting = {});
};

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

// "tesvira --set-password": reads the password from standard input, stores it
// and reports on standard output or error. A password longer than an attach
// request carries is refused without reading the rest of it, and when the
// store keeps it waiting (an unlock prompt may be open) it says so. Returns
// the exit status.
int setPasswordCommand();

} // namespace tesvira
