#pragma once

#include "dbaccess/FbClient.h"
#include "dbaccess/ServerVersion.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

namespace tesvira {

// What a connection may change in the database.
enum class AccessMode {
    // The import: the attach sets the database's sweep interval and forced
    // writes, and transactions are read-write.
    ReadWrite,
    // Looking only (a dry run, the group list on the command line): the
    // attach leaves those two items out, so not even the database header
    // changes, and transactions are read-only.
    ReadOnly,
};

// Where and as whom the tool attaches. Everything but the path and the password
// is fixed by the pharmacy program's database.
struct ConnectionSettings {
    static constexpr const char* kUserName = "SYSDBA";
    // How long an attach waits for a server that does not answer.
    static constexpr std::uint32_t kConnectTimeoutSeconds = 15;

    // A plain path opens the database in-process (embedded engine); "host:path"
    // or "host/port:path" goes to a server. The text is passed through as it
    // is. Empty: not set, and no attach is tried.
    std::string databasePath;
    std::string password;
    AccessMode access = AccessMode::ReadWrite;
    // The attach's connect time-out; shorter ones are for the tests.
    std::uint32_t connectTimeoutSeconds = kConnectTimeoutSeconds;
};

// Whether the path begins like a Windows drive path ("C:\..."): a letter, a
// colon and a backslash. On this platform the client would read the letter
// as the name of a server and look it up on the network; "server/3050:C:\..."
// names a server and is a path of that server, not one of these.
bool isWindowsDrivePath(const std::string& databasePath) noexcept;

// One attachment to the pharmacy database. It knows nothing of the
// transactions on it: whoever starts one ends it before the detach (the
// client refuses to detach while a transaction is open), which the session
// (dbaccess/Session.h) does for the tool's own connection.
class Database {
public:
    Database(const FbClient& client, ConnectionSettings settings);
    ~Database(); // detaches
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    // The longest user name or password an attach request carries, in bytes.
    static constexpr std::size_t kMaxParameterBytes = 255;
    // How long an attach waits for a server that does not answer, unless the
    // settings say otherwise.
    static constexpr std::uint32_t kConnectTimeoutSeconds = ConnectionSettings::kConnectTimeoutSeconds;

    // The attach request: version 1, user name, password, WIN1254, sweep
    // interval 20000 (four bytes, least significant first), forced writes on,
    // connect time-out (four bytes, least significant first). Read-only
    // access leaves out the sweep interval and forced writes, so that not
    // even the database header changes.
    static std::string parameterBlock(const std::string& userName, const std::string& password,
                                      AccessMode access = AccessMode::ReadWrite,
                                      std::uint32_t connectTimeoutSeconds = kConnectTimeoutSeconds);

    // Attaches; raises DbError on failure and stays detached. No-op when
    // attached. An empty path or a Windows drive path is refused (Error)
    // before the client sees it, and so is a file of this computer when the
    // embedded engine may not be used (FbClient::embeddedEngineRefusal).
    // Where the attach block says its strings are UTF-8 (Windows), an engine
    // older than Firebird 2.5 (ServerVersion.h), which would read them
    // otherwise, is detached from at once and refused (Error).
    void connect();
    bool isConnected() const noexcept { return handle_ != 0; }
    // Detaches; harmless when not attached. Never raises: a failing detach
    // is silent, and the handle is given up either way.
    void detach() noexcept;

    const FbClient& client() const noexcept { return client_; }
    const ConnectionSettings& settings() const noexcept { return settings_; }
    // The password of the next attach; an attachment made stays as it is.
    void setPassword(std::string password) { settings_.password = std::move(password); }
    // The path of the next attach (settings read again); an attachment made
    // stays as it is.
    void setPath(std::string path) { settings_.databasePath = std::move(path); }
    isc_db_handle* handle() noexcept { return &handle_; }
    // The version of the engine that serves this attachment; nothing when
    // it does not tell. Raises DbError when the call fails.
    std::optional<ServerVersion> serverVersion();
    // Grows with every successful attach, so statements notice that handles
    // they prepared on an earlier attachment are gone.
    std::uint64_t generation() const noexcept { return generation_; }

    // Raises the client's error for a failed call on this attachment
    // (DbError), a line naming its cause first when the program knows it
    // (FailureTable.h: causeLine). When it says that the attachment is gone
    // for good (DbError::connectionLost()), the attachment is lost from then
    // on.
    [[noreturn]] void raise(const ISC_STATUS* status, FbClient::TextSource source = FbClient::TextSource::Attachment);
    // A call on the attachment found it gone for good: its connection broke,
    // or the server ended it (DELETE FROM MON$ATTACHMENTS, a shutdown). A
    // server that ended an attachment may never read another request on its
    // connection, and a call sent there would wait for ever; so transactions
    // and statements make no more calls on a lost attachment and raise its
    // error again instead (raiseLost()). Only the detach still goes to the
    // client, which then frees the attachment without the network. The
    // detach and a new attach clear it.
    bool isLost() const noexcept { return lost_.has_value(); }
    [[noreturn]] void raiseLost() const;

private:
    const FbClient& client_;
    ConnectionSettings settings_;
    isc_db_handle handle_ = 0;
    void refuseEngineOlderThanMinimum();

    std::uint64_t generation_ = 0;
    std::optional<DbError> lost_;
};

} // namespace tesvira
