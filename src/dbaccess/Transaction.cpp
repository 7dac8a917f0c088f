/*
 * Drives one Firebird transaction through the client's C calls, with a nonzero handle_ as the sole
 * mark that it is active. Starting fills the handle. The four reporting verbs share one guarded
 * path that raises on failure, while the silent rollback, also run at destruction, skips that path
 * and always leaves the handle zero.
 */
#include "dbaccess/Transaction.h"

#include "dbaccess/Error.h"

namespace tesvira {
namespace {

// isc_start_multiple's transaction existence block: one entry per database.
struct TransactionExistenceBlock {
    isc_db_handle* database;
    int parameterLength;
    const char* parameters;
};

} // namespace

Transaction::Transaction(Database& database) : database_(database) {}

// Uses database_ if still active, so the Database must outlive this object.
Transaction::~Transaction() { rollbackSilently(); }

std::string Transaction::parameterBlock(AccessMode access) {
    std::string block{static_cast<char>(isc_tpb_version3)};
    if (access == AccessMode::ReadOnly) block += static_cast<char>(isc_tpb_read);
    // Read-write access gives 4 bytes, read-only 5; the length travels separately, as these are
    // codes, not text.
    block += {static_cast<char>(isc_tpb_read_committed), static_cast<char>(isc_tpb_rec_version),
              static_cast<char>(isc_tpb_nowait)};
    return block;
}

void Transaction::start() {
    if (isActive()) return;
    if (!database_.isConnected()) throw UsageError("Database not connected");
    if (database_.isLost()) database_.raiseLost();
    static const std::string readWrite = parameterBlock(AccessMode::ReadWrite);
    static const std::string readOnly = parameterBlock(AccessMode::ReadOnly);
    const std::string& block = database_.settings().access == AccessMode::ReadOnly ? readOnly : readWrite;
    TransactionExistenceBlock teb{database_.handle(), static_cast<int>(block.size()), block.data()};
    const FbClient& client = database_.client();
    ISC_STATUS_ARRAY status{};
    isc_tr_handle started = 0;
    if (client.call(client.api().startMultiple, status, &started, static_cast<short>(1), &teb)) {
        database_.raise(status);
    }
    // Stored only after success, so a failed start leaves the transaction inactive.
    handle_ = started;
}

void Transaction::ensureActive() {
    if (isActive()) return;
    // Must come first, since start() raises UsageError on an unconnected database.
    database_.connect();
    start();
}

// Runs one of the client's commit or rollback verbs on the active transaction.
void Transaction::endOrRetain(Verb verb) {
    if (!isActive()) throw UsageError("Transaction is not active");
    if (database_.isLost()) database_.raiseLost();
    const FbClient& client = database_.client();
    ISC_STATUS_ARRAY status{};
    // The retaining verbs leave handle_ nonzero, so the transaction stays active for further
    // statements.
    if (client.call(verb, status, &handle_)) database_.raise(status);
}

void Transaction::commitRetaining() { endOrRetain(database_.client().api().commitRetaining); }

void Transaction::rollbackRetaining() { endOrRetain(database_.client().api().rollbackRetaining); }

void Transaction::commit() {
    endOrRetain(database_.client().api().commitTransaction);
    // Not reached when the commit raises: the transaction then still counts as active and can be
    // rolled back.
    handle_ = 0;
}

void Transaction::rollback() {
    endOrRetain(database_.client().api().rollbackTransaction);
    handle_ = 0;
}

void Transaction::rollbackSilently() noexcept {
    if (!isActive()) return;
    // The transaction of a lost attachment ended on the server with it; the
    // client frees its handle at the detach.
    if (database_.isLost()) {
        handle_ = 0;
        return;
    }
    const FbClient& client = database_.client();
    ISC_STATUS_ARRAY status{};
    // The result is dropped on purpose, as a noexcept function has no way to report it.
    client.call(client.api().rollbackTransaction, status, &handle_);
    handle_ = 0;
}

} // namespace tesvira
