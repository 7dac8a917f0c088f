#pragma once

#include "dbaccess/Database.h"

#include <string>

namespace tesvira {

// A transaction on one database: read committed, record versions, no waiting
// on locks, read-write by the server's default, or read-only when the
// database's connection settings ask for read-only access. The tool's own is committed
// or rolled back "retaining" while the program runs and committed at its end
// by the session (dbaccess/Session.h). Destroying a transaction that is still
// active rolls it back without a word; nothing is ever committed implicitly.
class Transaction {
public:
    explicit Transaction(Database& database);
    ~Transaction(); // rollbackSilently()
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    // version3, read_committed, rec_version, nowait; read-only access puts
    // isc_tpb_read after the version.
    static std::string parameterBlock(AccessMode access = AccessMode::ReadWrite);

    bool isActive() const noexcept { return handle_ != 0; }
    // Raises DbError; UsageError when the database is not connected. No-op
    // when active.
    void start();
    // Connects the database if needed, then starts the transaction if needed.
    void ensureActive();
    // The transaction verbs raise DbError, and UsageError when the
    // transaction is not active.
    void commitRetaining();
    void rollbackRetaining();
    void commit();   // full commit, ends the transaction
    void rollback(); // full rollback, ends the transaction
    // A full rollback whose failure is not reported; the transaction has
    // ended either way. Harmless when not active; never raises.
    void rollbackSilently() noexcept;

    Database& database() noexcept { return database_; }
    isc_tr_handle* handle() noexcept { return &handle_; }

private:
    using Verb = decltype(&::isc_commit_retaining);
    void endOrRetain(Verb verb);

    Database& database_;
    isc_tr_handle handle_ = 0;
};

} // namespace tesvira
