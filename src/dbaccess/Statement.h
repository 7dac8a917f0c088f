#pragma once

#include "dbaccess/Transaction.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace tesvira {

// A date as the pharmacy program counts it: days since 30 December 1899
// (OLE Automation), a fraction being the time of day.
struct OleDate {
    double days = 0;
};

// One SQL statement with named parameters (":NAME"; a name used twice carries
// one value), run in SQL dialect 1 on the connection and transaction it was
// made for. Values are sent as they were assigned (integer, text, double, date)
// and the server converts them to the type it declares for the parameter,
// raising its own error at execution when a value does not fit. Text is passed
// as its bytes (Windows-1254), never re-encoded.
//
// The statement is prepared at its first execution and stays prepared while
// its text stays the same. Executing it while the transaction is not active
// starts the transaction, connecting the database first if needed.
class Statement {
public:
    explicit Statement(Transaction& transaction);
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    // Assigning the text, even the same text again, closes and unprepares the
    // statement and forgets the parameter values.
    void setSql(std::string sql);
    const std::string& sql() const noexcept { return sql_; }
    // The names found in the text, upper case, each once, in order of appearance.
    const std::vector<std::string>& parameterNames() const noexcept { return names_; }

    // Parameter assignment; an unknown name raises UsageError.
    void setInteger(std::string_view name, std::int32_t value);
    void setText(std::string_view name, std::string value);
    void setDouble(std::string_view name, double value);
    void setDate(std::string_view name, OleDate value);
    void setNull(std::string_view name);

    void prepare();
    bool isPrepared() const noexcept { return prepared_; }
    // Runs the statement; a query opens its result set, closing an earlier one.
    void execute();
    // Runs a query that gives at most one row and reads that row in the
    // same call (over a server, one round trip instead of execute, fetch and
    // close); no result set stays open. False when it gave no row; a query
    // that gives more raises the server's error.
    bool executeSingleton();
    // Moves to the next row of an open result set; false (and closed) at its end.
    bool fetch();
    // Releases the result set; harmless when none is open.
    void close();
    bool isOpen() const noexcept { return cursorOpen_; }

    // Values of the current row, by column index from 0; an index past the
    // last column raises UsageError.
    std::size_t columnCount() const;
    std::string columnName(std::size_t column) const;
    bool isNull(std::size_t column) const;
    std::int32_t asInteger(std::size_t column) const; // rounds scaled and floating values
    std::int64_t asInt64(std::size_t column) const;   // the same, for BIGINT values (attachment ids)
    double asDouble(std::size_t column) const;
    std::string asText(std::size_t column) const; // CHAR padding removed
    OleDate asDate(std::size_t column) const;

private:
    using Value = std::variant<std::monostate, std::int32_t, std::string, double, OleDate>;
    struct Sqlda;

    std::size_t indexOf(std::string_view name) const;
    void release() noexcept;
    void describe();
    void bindInputs();
    const XSQLVAR& column(std::size_t index) const;

    Transaction& transaction_;
    Database& database_;
    std::string sql_;
    std::string preparedText_; // the text with "?" for every parameter
    std::vector<std::string> names_;
    std::vector<std::size_t> positions_; // parameter marker -> index into names_
    std::vector<Value> values_;          // by index into names_

    isc_stmt_handle handle_ = 0;
    std::uint64_t generation_ = 0; // database attachment the handle belongs to
    bool prepared_ = false;
    bool cursorOpen_ = false;
    bool isQuery_ = false;
    std::unique_ptr<Sqlda> in_;
    std::unique_ptr<Sqlda> out_;
    std::vector<XSQLVAR> declaredInputs_;
    std::vector<ISC_TIMESTAMP> inputDates_;
};

} // namespace tesvira
