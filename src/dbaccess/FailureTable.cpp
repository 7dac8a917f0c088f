#include "dbaccess/FailureTable.h"

#include <ibase.h>

#include <array>

namespace tesvira {
namespace {

constexpr FailureScope kDatabase = FailureScope::Database;

// The client puts the general code first and the particular ones after it
// ("I/O error during write", then the system's own "No space left on
// device"); one listed code anywhere in the vector decides.
constexpr std::array kFailureKinds = {
    // The database file cannot be read or written: a full disk, a failing
    // disk, a file that vanished or lost its permissions.
    FailureKind{isc_io_error, kDatabase},
    FailureKind{isc_io_read_err, kDatabase},
    FailureKind{isc_io_write_err, kDatabase},
    FailureKind{isc_io_open_err, kDatabase},
    FailureKind{isc_io_create_err, kDatabase},
    FailureKind{isc_io_access_err, kDatabase},
    FailureKind{isc_io_32bit_exceeded_err, kDatabase},
    FailureKind{isc_db_corrupt, kDatabase},
    FailureKind{isc_virmemexh, kDatabase},
    // A database, or a transaction, that takes no writes.
    FailureKind{isc_read_only_database, kDatabase},
    FailureKind{isc_read_only_trans, kDatabase},
    // The user may not write to the catalogue's tables.
    FailureKind{isc_no_priv, kDatabase},
    // The connection is gone (DbError::connectionLost), or the database
    // is shut down.
    FailureKind{isc_network_error, kDatabase},
    FailureKind{isc_net_read_err, kDatabase},
    FailureKind{isc_net_write_err, kDatabase},
    FailureKind{isc_lost_db_connection, kDatabase},
    FailureKind{isc_conn_lost, kDatabase},
    FailureKind{isc_bad_db_handle, kDatabase},
    FailureKind{isc_shutdown, kDatabase},
    FailureKind{isc_shutinprog, kDatabase},
    FailureKind{isc_att_shutdown, kDatabase},
};

} // namespace

std::span<const FailureKind> failureKinds() noexcept { return kFailureKinds; }

FailureScope failureScope(const DbError& error) noexcept {
    for (const long code : error.gdsCodes()) {
        for (const FailureKind& kind : kFailureKinds) {
            if (kind.code == code) return kind.scope;
        }
    }
    return FailureScope::Line;
}

} // namespace tesvira
