#pragma once

#include "app/PasswordStore.h"

#include <QString>

namespace tesvira {

// What the report of a login that the server refused says before the
// server's own text: how the password was obtained and what to do (Turkish,
// lines broken by "\n").
QString loginRefusalHint(const PasswordRead& read);
// The same for a password given on the command line by a file or by
// standard input.
QString passwordFileRefusalHint(const QString& path);
QString standardInputRefusalHint();

// What the general error report says before the server's text when the
// server refuses the login: how this program obtained the password it sent
// (loginRefusalHint(PasswordRead), or the front end's own words). The front
// end sets it once it knows; empty (the start): nothing is said.
void setLoginRefusalHint(const QString& hint);
QString loginRefusalHint();

} // namespace tesvira
