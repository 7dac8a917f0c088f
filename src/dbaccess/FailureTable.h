#pragma once

#include "dbaccess/Error.h"

#include <span>

namespace tesvira {

// What a failure that the database reported is about, decided by its error
// codes in one table.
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
    long code;  // an isc_* error code
    FailureScope scope;
};

// The error codes whose scope is the database; any code not listed is about
// the line.
std::span<const FailureKind> failureKinds() noexcept;

// Database when any code of the error's status vector is listed so, else Line.
FailureScope failureScope(const DbError& error) noexcept;

} // namespace tesvira
