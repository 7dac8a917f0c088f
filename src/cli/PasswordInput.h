#pragma once

#include <optional>
#include <string>

namespace tesvira {

// The database password for a run without a credential store (a server
// reached over SSH has no desktop session and no keyring): from a file or
// from standard input. Neither ever echoes, prints or keeps it anywhere else.
struct PasswordInput {
    std::optional<std::string> password;
    // Why none was taken (Turkish, UTF-8), when password is empty.
    std::string refusal;
};

// Both read a line as readSecretLine does (cli/TerminalInput.h): the process
// is made non-dumpable before the first byte, and a line longer than an
// attach request carries (Database::kMaxParameterBytes) is refused once that
// is certain, without reading on.

// The first line of the file (a carriage return before its line feed is
// dropped). Refused, with the reason, unless it is a regular file (a symbolic
// link is not followed) that belongs to this user and that nobody else may
// read or write: mode 0600 or 0400. The checks are made on the file opened,
// so it cannot be swapped between the check and the read.
PasswordInput passwordFromFile(const std::string& path);

// One line from standard input; without echo and after a prompt on standard
// error when it is a terminal.
PasswordInput passwordFromStandardInput();

} // namespace tesvira
