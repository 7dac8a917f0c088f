#include "dbaccess/Session.h"

#include "dbaccess/Error.h"

namespace tesvira {

Session::Session(const FbClient& client, ConnectionSettings settings)
    : database_(client, std::move(settings)), transaction_(database_), catalogue_(transaction_) {}

Session::~Session() { close(); }

void Session::open() {
    database_.connect();
    catalogue_.openGroupList();
}

void Session::close() noexcept {
    if (transaction_.isActive()) {
        try {
            transaction_.commit();
        } catch (const Error&) {
            transaction_.rollbackSilently();
        }
    }
    database_.detach();
}

} // namespace tesvira
