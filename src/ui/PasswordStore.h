#pragma once

#include <QString>

#include <chrono>
#include <optional>
#include <string>

namespace tesvira {

// The database password in the operating system's credential store (the
// Secret Service on a Linux desktop), under the service "Tesvira" and the
// database user's name. Both calls wait for the store, at most `timeout`;
// they need an application object and run its events meanwhile.
class PasswordStore {
public:
    static constexpr const char* kService = "Tesvira";
    // Long enough for the user to answer the store's own unlock prompt.
    static constexpr std::chrono::milliseconds kTimeout{60000};

    // The stored password; empty when none is stored or the store cannot be
    // reached (the caller then connects without one).
    static std::string read(const QString& user, std::chrono::milliseconds timeout = kTimeout);

    // Stores the password; on failure returns the store's explanation.
    static std::optional<QString> write(const QString& user, const std::string& password,
                                        std::chrono::milliseconds timeout = kTimeout);
};

// Reads one line from the file descriptor: without echo and after a prompt
// on standard error when it is a terminal. The line ends at a line feed (a
// carriage return before it is dropped) or at the end of input; nothing when
// the input ended before any byte.
std::optional<std::string> readSecretLine(int fd, const char* prompt);

// "tesvira --set-password": reads the password from standard input, stores it
// and reports on standard output or error. Returns the exit status.
int setPasswordCommand();

} // namespace tesvira
