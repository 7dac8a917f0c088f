#pragma once

#include "dbaccess/Catalogue.h"
#include "dbaccess/Database.h"
#include "dbaccess/FbClient.h"
#include "dbaccess/StockGroup.h"
#include "dbaccess/Transaction.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace tesvira {

// The tool's one connection to the pharmacy database for the program's life:
// the attachment, its one transaction and the catalogue's statements, owned
// here and nowhere else, and the stock groups last read through it. close()
// is the one place where that life ends.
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
    ~Session(); // close()
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // Start-up: attaches, then reads the groups, which starts the
    // transaction. Raises what fails (DbError); what is done stays done.
    void open();

    // Reads the groups anew, connecting and starting the transaction first
    // when needed. The groups read before are forgotten first, so after a
    // failure there are none. Groups that others add meanwhile appear only
    // when they are read again.
    void readGroups();
    // The groups last read, in the list's order (by name).
    const std::vector<StockGroup>& groups() const noexcept { return groups_; }
    // Whether a group with this key is among the groups last read.
    bool hasGroup(std::int32_t key) const noexcept;
    // The key of the first group by name, which the window chooses at its
    // start; nothing when no group was read.
    std::optional<std::int32_t> firstGroupKey() const noexcept;

    // After the connection was lost (DbError::connectionLost()): drops the
    // dead attachment and its transaction (the client knows their connection
    // is broken and releases them without going to the network; nothing of
    // theirs can be committed any more), attaches again once, and reads the
    // groups, which starts the transaction again. Raises what fails; the
    // session is then not connected. Only a user's action calls it: the tool
    // never reconnects by itself.
    void reconnect();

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
    std::vector<StockGroup> groups_;
};

} // namespace tesvira
