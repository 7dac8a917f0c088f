#pragma once

#include "app/CredentialStore.h"

#include <string>

namespace tesvira {

// What the report of a login that the server refused says before the
// server's own text: how the password was obtained and what to do (Turkish,
// UTF-8, lines broken by "\n").
std::string loginRefusalHint(const PasswordRead& read);
// The same for a password given on the command line by a file or by
// standard input.
std::string passwordFileRefusalHint(const std::string& path);
std::string standardInputRefusalHint();

// What the general error report says before the server's text when the
// server refuses the login: how this program obtained the password it sent
// (loginRefusalHint(PasswordRead), or the front end's own words). The front
// end sets it once it knows; empty (the start): nothing is said.
void setLoginRefusalHint(const std::string& hint);
std::string loginRefusalHint();

} // namespace tesvira
