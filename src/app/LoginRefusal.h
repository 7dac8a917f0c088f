#pragma once

#include "app/PasswordStore.h"

#include <QString>

namespace tesvira {

// What the report of a login that the server refused says before the
// server's own text: how the password was obtained and what to do (Turkish,
// lines broken by "\n").
QString loginRefusalHint(const PasswordRead& read);

// Goes on with the error being handled; a login that the server refused goes
// on as an Error whose text starts with hint (when there is one). Call it only
// inside a catch block.
[[noreturn]] void rethrowWithLoginRefusalHint(const QString& hint);

} // namespace tesvira
