#pragma once

#include "dbaccess/Database.h"

#include <string>

namespace tesvira {

// The one transaction: read committed, record versions, no waiting on
// locks, read-write by the server's default. It is only ever committed or
// rolled back "retaining" while the program runs; program end commits it.
class Transaction {
public:
    explicit Transaction(Database& database);  // becomes the database's default transaction
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    static std::string parameterBlock();  // version3, read_committed, rec_version, nowait

    bool isActive() const noexcept { return handle_ != 0; }
    void start();  // raises DbError; the database must be connected
    // Connects the database if needed, then starts the transaction if needed.
    void ensureActive();
    void commitRetaining();
    void rollbackRetaining();
    void commit();    // full commit, ends the transaction
    void rollback();  // full rollback, ends the transaction
    // Program end: a full commit; should it fail, a silent rollback. Never raises.
    void endAtProgramEnd() noexcept;

    Database& database() noexcept { return database_; }
    isc_tr_handle* handle() noexcept { return &handle_; }

private:
    using Verb = decltype(&::isc_commit_retaining);
    void endOrRetain(Verb verb);

    Database& database_;
    isc_tr_handle handle_ = 0;
};

} // namespace tesvira
