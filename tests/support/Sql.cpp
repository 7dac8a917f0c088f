/*
 * Runs SQL for tests over one connection and one transaction object that is activated again for
 * each call. rows() does the reading; value() takes its first field, and attachmentStart() is a
 * query passed to value().
 */
#include "support/Sql.h"

#include "dbaccess/Statement.h"

#include "support/TestDatabase.h"

namespace tesvira::test {

Sql::Sql(const std::string& databasePath, const std::string& password)
    : database_(std::make_unique<Database>(client(), ConnectionSettings{databasePath, password})),
      transaction_(std::make_unique<Transaction>(*database_)) {}

void Sql::exec(const std::string& sql) {
    transaction_->ensureActive();
    try {
        Statement statement(*transaction_);
        statement.setSql(sql);
        statement.execute();
    } catch (...) {
        // Leaves no half-done transaction behind for the next call, then passes the error on.
        transaction_->rollback();
        throw;
    }
    transaction_->commit();
}

std::vector<std::vector<std::string>> Sql::rows(const std::string& sql) {
    transaction_->ensureActive();
    std::vector<std::vector<std::string>> result;
    {
        // The inner block ends the statement before the commit below.
        Statement statement(*transaction_);
        statement.setSql(sql);
        statement.execute();
        while (statement.fetch()) {
            std::vector<std::string> row;
            for (std::size_t i = 0; i < statement.columnCount(); ++i) {
                row.push_back(statement.isNull(i) ? "<null>" : statement.asText(i));
            }
            result.push_back(std::move(row));
        }
    }
    transaction_->commit();
    return result;
}

std::string Sql::value(const std::string& sql) {
    const auto all = rows(sql);
    // No row gives an empty string, while a null in the first field gives "<null>".
    return all.empty() || all.front().empty() ? std::string() : all.front().front();
}

std::string Sql::attachmentStart(long attachmentId) {
    // Builds the SQL for one zero-padded part of the time: part("DAY", 2) turns day 5 into "05".
    const auto part = [](const char* field, int width) {
        return "LPAD(EXTRACT(" + std::string(field) + " FROM MON$TIMESTAMP), " + std::to_string(width) + ", '0')";
    };
    return value("SELECT " + part("DAY", 2) + " || '.' || " + part("MONTH", 2) + " || '.' || " + part("YEAR", 4) +
                 " || ' ' || " + part("HOUR", 2) + " || ':' || " + part("MINUTE", 2) +
                 " FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID = " + std::to_string(attachmentId));
}

} // namespace tesvira::test
