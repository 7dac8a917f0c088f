/*
 * Opens, reopens and ends one database connection, keeping the list of stock groups last read in
 * step with the attachment it came from.
 */
#include "dbaccess/Session.h"

#include "dbaccess/Error.h"

namespace tesvira {

Session::Session(const FbClient& client, ConnectionSettings settings)
    : database_(client, std::move(settings)), transaction_(database_), catalogue_(transaction_) {}

Session::~Session() { close(); }

void Session::open() {
    database_.connect();
    readGroups();
}

void Session::reconnect() {
    // The transaction ends before its attachment goes; the groups are cleared before the connect,
    // so a failed one leaves no old list.
    transaction_.rollbackSilently();
    database_.detach();
    groups_.clear();
    database_.connect();
    readGroups();
}

void Session::readGroups() {
    groups_.clear();
    groups_ = catalogue_.readGroups();
}

std::optional<std::int32_t> Session::firstGroupKey() const noexcept {
    if (groups_.empty()) return std::nullopt;
    return groups_.front().key;
}

bool Session::hasGroup(std::int32_t key) const noexcept {
    for (const StockGroup& group : groups_) {
        if (group.key == key) return true;
    }
    return false;
}

void Session::close() noexcept {
    if (transaction_.isActive()) {
        // Nothing may leave a noexcept method, so a failed commit is caught here and the
        // transaction ended before the detach.
        try {
            transaction_.commit();
        } catch (const Error&) {
            transaction_.rollbackSilently();
        }
    }
    database_.detach();
}

} // namespace tesvira
