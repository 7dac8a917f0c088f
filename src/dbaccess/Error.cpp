#include "dbaccess/Error.h"

#include <ibase.h>

namespace tesvira {

std::string errorText(const std::exception& error) { return error.what(); }

std::string currentErrorText() {
    try {
        throw;
    } catch (const std::exception& error) {
        return errorText(error);
    } catch (...) {
        return "Bilinmeyen hata";
    }
}

bool DbError::hasCode(std::initializer_list<long> codes) const noexcept {
    for (const long code : gdsCodes_) {
        for (const long wanted : codes) {
            if (code == wanted) return true;
        }
    }
    return false;
}

bool DbError::connectionLost() const noexcept {
    // What the client reports on an attachment whose server went away
    // (reading or writing the connection fails), that a server or an
    // administrator shut down, or whose handle died with it.
    return hasCode({isc_network_error, isc_net_read_err, isc_net_write_err, isc_lost_db_connection, isc_conn_lost,
                    isc_shutdown, isc_att_shutdown, isc_bad_db_handle});
}

bool DbError::loginRefused() const noexcept { return hasCode({isc_login}); }

} // namespace tesvira
