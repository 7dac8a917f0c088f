#pragma once

#include "dbaccess/FbClient.h"

#include <cstdint>
#include <string>

namespace tesvira {

class Transaction;

// Where and as whom the tool attaches. Everything but the path and the password
// is fixed by the pharmacy program's database.
struct ConnectionSettings {
    static constexpr const char* kDefaultDatabasePath = "C:\\KOVRANT\\DATABASE\\ECZANE.FDB";
    static constexpr const char* kUserName = "SYSDBA";

    // A plain path opens the database in-process (embedded engine); "host:path"
    // or "host/port:path" goes to a server. The text is passed through as it is.
    std::string databasePath = kDefaultDatabasePath;
    std::string password;
};

// The one connection to the pharmacy database.
class Database {
public:
    Database(const FbClient& client, ConnectionSettings settings);
    ~Database();  // program end: see close()
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    // The attach request: version 1, user name, password, WIN1254, sweep
    // interval 20000 (four bytes, least significant first), forced writes on.
    static std::string parameterBlock(const std::string& userName, const std::string& password);

    // Attaches; raises DbError on failure and stays closed. No-op when connected.
    void connect();
    bool isConnected() const noexcept { return handle_ != 0; }
    // Program end: an active default transaction is committed (rolled back
    // silently if that fails), then the database is detached; nothing raises.
    void close() noexcept;

    const FbClient& client() const noexcept { return client_; }
    const ConnectionSettings& settings() const noexcept { return settings_; }
    isc_db_handle* handle() noexcept { return &handle_; }
    // Grows with every successful attach, so statements notice that handles
    // they prepared on an earlier attachment are gone.
    std::uint64_t generation() const noexcept { return generation_; }

private:
    friend class Transaction;

    const FbClient& client_;
    ConnectionSettings settings_;
    isc_db_handle handle_ = 0;
    std::uint64_t generation_ = 0;
    Transaction* defaultTransaction_ = nullptr;
};

} // namespace tesvira
