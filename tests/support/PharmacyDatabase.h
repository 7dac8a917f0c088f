#pragma once

#include "dbaccess/Database.h"
#include "dbaccess/FbClient.h"
#include "import/MessageBox.h"
#include "dbaccess/Statement.h"
#include "dbaccess/Transaction.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace tesvira::test {

// A folder under the system's temporary folder, removed with everything in it.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const noexcept { return path_; }
    std::string file(const std::string& name) const { return (path_ / name).string(); }

private:
    std::filesystem::path path_;
};

// The client library, loaded once for the whole test binary.
const FbClient& client();

// Runs an isql script with the embedded engine under the C locale; throws with
// isql's output when it fails.
void runIsql(const std::string& script);

// Creates a fresh dialect-1 WIN1254 database at path from a schema file of
// tests/fixtures, with asynchronous writes and no automatic sweep (so tests can
// see what an attach of the tool changes). The schema is built once per test
// binary and copied afterwards.
void createDatabase(const std::string& path, const std::string& schemaFile = "pharmacy_schema.sql");

// A connection of the test's own, next to the one under test, for preparing
// rows and checking results. Each call runs in its own committed transaction.
class Sql {
public:
    explicit Sql(const std::string& databasePath, const std::string& password = "");
    // Runs a statement and commits.
    void exec(const std::string& sql);
    // All rows of a query, each column as text.
    std::vector<std::vector<std::string>> rows(const std::string& sql);
    // The first column of the first row as text ("" when there is none).
    std::string value(const std::string& sql);
    long count(const std::string& sql) { return std::stol(value(sql)); }

    Database& database() { return *database_; }
    Transaction& transaction() { return *transaction_; }

private:
    std::unique_ptr<Database> database_;
    std::unique_ptr<Transaction> transaction_;
};

// Messages shown through the shared message box, recorded in order; each text
// and title is Windows-1254 as the core produces them, kept here as UTF-8.
// whileShown, when set, runs as each message is recorded, where a real box
// would be on the screen, so a test can look at the program meanwhile.
class RecordingMessageBox : public MessageBox {
public:
    struct Message {
        std::string text;
        std::string title;
    };
    void show(const std::string& text, const std::string& title) override;
    std::vector<Message> messages;
    std::function<void()> whileShown;
};

} // namespace tesvira::test
