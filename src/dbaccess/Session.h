#pragma once

#include "dbaccess/Catalogue.h"
#include "dbaccess/Database.h"
#include "dbaccess/FbClient.h"
#include "dbaccess/Transaction.h"

namespace tesvira {

// The tool's one connection to the pharmacy database for the program's life:
// the attachment, its one transaction and the catalogue's statements, owned
// here and nowhere else. close() is the one place where that life ends.
//
// The client library is the process's: a front end loads it once and keeps
// it for as long as any session exists; the session only refers to it.
//
// While the program runs, the session may lose its attachment and attach
// again: statements notice a new attachment and prepare themselves anew, and
// the transaction is started again when it is next needed.
class Session {
public:
    Session(const FbClient& client, ConnectionSettings settings);
    ~Session();  // close()
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // Start-up: attaches, then opens the group list, which starts the
    // transaction. Raises what fails (DbError); what is done stays done.
    void open();

    bool isConnected() const noexcept { return database_.isConnected(); }
    Database& database() noexcept { return database_; }
    const Database& database() const noexcept { return database_; }
    Transaction& transaction() noexcept { return transaction_; }
    Catalogue& catalogue() noexcept { return catalogue_; }

    // Program end: an active transaction is committed in full (should the
    // commit fail, it is rolled back without a word), then the database is
    // detached (a failing detach is silent too). Never raises; harmless when
    // nothing is open, and after a failed attach it detaches nothing.
    void close() noexcept;

private:
    Database database_;
    Transaction transaction_;
    Catalogue catalogue_;
};

} // namespace tesvira
