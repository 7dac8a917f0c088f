#pragma once

#include "dbaccess/Error.h"

#include <span>
#include <string>

namespace tesvira {

// What a failure that the database reported is about, and what the user is
// told of it first, decided by its error codes in one table.
enum class FailureScope {
    // The line being written: a constraint, a value that does not convert or
    // fit, the procedure's own exception, a record another user holds. The
    // run reports it and goes on with the next line.
    Line,
    // The database as a whole: a full disk, an I/O error, a read-only
    // database, missing rights, a lost connection, a shutdown. Every later
    // line would fail the same way, so the run stops at once, with one
    // report.
    Database,
};

struct FailureKind {
    long code; // an isc_* error code
    FailureScope scope;
    // A short Turkish line naming the cause, said before the server's own
    // (English) text; "{host}" and "{file}" stand for the server and the
    // database file of the connection, "{user}" for this program's user.
    // Empty: the server's text alone.
    const char* cause;
};

// The error codes the program knows, the more particular before the more
// general; any code not listed is about the line and has no cause line.
std::span<const FailureKind> failureKinds() noexcept;

// Database when any code of the error's status vector is listed so, else Line.
FailureScope failureScope(const DbError& error) noexcept;

// The call that failed: an attach reads a few codes otherwise (no right to
// write is about the file, not a table; an operating system call that failed
// for the embedded engine is about its lock folder).
enum class FailedCall { Attach, Other };

// The cause line of the first listed code the error carries, "{host}" and
// "{file}" filled from the connection's database path ("host:file",
// "host/port:file" with its port, or a file of this computer); empty when none applies.
std::string causeLine(const DbError& error, const std::string& databasePath, FailedCall call = FailedCall::Other);

// The error with its cause line before its text (CR LF between), its codes
// kept; the error as it is when no cause applies.
DbError withCause(const DbError& error, const std::string& databasePath, FailedCall call = FailedCall::Other);

} // namespace tesvira
