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

Transaction::Transaction(Database& database) : database_(database) {
    database_.defaultTransaction_ = this;
}

Transaction::~Transaction() {
    endAtProgramEnd();
    if (database_.defaultTransaction_ == this) database_.defaultTransaction_ = nullptr;
}

std::string Transaction::parameterBlock() {
    return std::string{static_cast<char>(isc_tpb_version3), static_cast<char>(isc_tpb_read_committed),
                       static_cast<char>(isc_tpb_rec_version), static_cast<char>(isc_tpb_nowait)};
}

void Transaction::start() {
    if (isActive()) return;
    if (!database_.isConnected()) throw DbError("Database not connected");
    static const std::string block = parameterBlock();
    TransactionExistenceBlock teb{database_.handle(), static_cast<int>(block.size()), block.data()};
    const FbClient& client = database_.client();
    ISC_STATUS_ARRAY status{};
    isc_tr_handle started = 0;
    if (client.call(client.start_multiple, status, &started, static_cast<short>(1), &teb)) {
        client.raise(status);
    }
    handle_ = started;
}

void Transaction::ensureActive() {
    if (isActive()) return;
    database_.connect();
    start();
}

void Transaction::requireActive() const {
    if (!isActive()) throw DbError("Transaction is not active");
}

void Transaction::commitRetaining() {
    requireActive();
    const FbClient& client = database_.client();
    ISC_STATUS_ARRAY status{};
    if (client.call(client.commit_retaining, status, &handle_)) client.raise(status);
}

void Transaction::rollbackRetaining() {
    requireActive();
    const FbClient& client = database_.client();
    ISC_STATUS_ARRAY status{};
    if (client.call(client.rollback_retaining, status, &handle_)) client.raise(status);
}

void Transaction::commit() {
    requireActive();
    const FbClient& client = database_.client();
    ISC_STATUS_ARRAY status{};
    if (client.call(client.commit_transaction, status, &handle_)) client.raise(status);
    handle_ = 0;
}

void Transaction::rollback() {
    requireActive();
    const FbClient& client = database_.client();
    ISC_STATUS_ARRAY status{};
    if (client.call(client.rollback_transaction, status, &handle_)) client.raise(status);
    handle_ = 0;
}

void Transaction::endAtProgramEnd() noexcept {
    if (!isActive()) return;
    const FbClient& client = database_.client();
    ISC_STATUS_ARRAY status{};
    if (client.call(client.commit_transaction, status, &handle_)) {
        ISC_STATUS_ARRAY ignored{};
        client.call(client.rollback_transaction, ignored, &handle_);
    }
    handle_ = 0;
}

} // namespace tesvira
