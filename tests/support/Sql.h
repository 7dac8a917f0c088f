#pragma once

#include "dbaccess/Database.h"
#include "dbaccess/Transaction.h"

#include <memory>
#include <string>
#include <vector>

namespace tesvira::test {

// A connection of the test's own, next to the one under test, for preparing
// rows and checking results. Each call runs in its own committed transaction.
class Sql {
public:
    explicit Sql(const std::string& databasePath, const std::string& password = "");
    // Runs a statement and commits.
    void exec(const std::string& sql);
    // All rows of a query, each column as text ("<null>" for a null).
    std::vector<std::vector<std::string>> rows(const std::string& sql);
    // The first column of the first row as text ("" when there is none).
    std::string value(const std::string& sql);
    long count(const std::string& sql) { return std::stol(value(sql)); }
    // This connection's id (CURRENT_CONNECTION, MON$ATTACHMENT_ID).
    long attachmentId() { return count("SELECT CURRENT_CONNECTION FROM RDB$DATABASE"); }
    // When the attachment with this id began (its MON$TIMESTAMP), written as
    // the program's messages write a time: "15.12.2026 14:03"; "" when there
    // is no such attachment.
    std::string attachmentStart(long attachmentId);

    Database& database() { return *database_; }
    Transaction& transaction() { return *transaction_; }

private:
    std::unique_ptr<Database> database_;
    std::unique_ptr<Transaction> transaction_;
};

} // namespace tesvira::test
