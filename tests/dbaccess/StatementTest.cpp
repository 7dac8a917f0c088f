// Statements: named parameters and values of every kind reaching columns of
// the types a pharmacy database may declare.
#include "dbaccess/Error.h"
#include "dbaccess/Session.h"
#include "dbaccess/Statement.h"

#include "support/Sql.h"
#include "support/TempDir.h"
#include "support/TestDatabase.h"

#include <gtest/gtest.h>

#include <cmath>

namespace tesvira {
namespace {

using test::Sql;
using test::TempDir;

// Each test gets a new fixture and so a database file of its own. No test calls connect() on the
// fixture's database: the attachment is made when a statement first needs it.
class StatementTest : public ::testing::Test {
protected:
    // Runs after the members below are constructed, so Database and Transaction are made while the
    // file does not exist yet; they must not attach in their constructors.
    void SetUp() override { test::createDatabase(path); }

    // The order of the members matters: path is built from dir, and transaction from database.
    // Destruction goes the other way, so the transaction and the database end before the directory
    // is removed.
    TempDir dir;
    std::string path = dir.file("eczane.fdb");
    Database database{test::client(), {path, ""}};
    Transaction transaction{database};
};

// Four colons must be passed over: in the string, in the quoted identifier, in the comment that
// ends at the line break and in the block comment. Names are folded to upper case, so :Barkod and
// :BARKOD are one parameter, listed where it first appears. The statement is never executed, so
// the table T need not exist.
TEST_F(StatementTest, NamesAreFoundOutsideQuotesAndAReusedNameIsOneParameter) {
    Statement statement(transaction);
    statement.setSql(
        "SELECT ':NOT', \":NEITHER\" FROM T -- :COMMENT\nWHERE A = :Barkod OR B = :BARKOD /* :X */ OR C = :skod");
    EXPECT_EQ(statement.parameterNames(), (std::vector<std::string>{"BARKOD", "SKOD"}));
    // A name the text does not hold is an error of the caller, raised at once without the server,
    // and not a DbError.
    EXPECT_THROW(statement.setText("MISSING", "x"), UsageError);
}

// The first card has A only in BARKOD1, the second only in BARKOD2. A value that reached just one
// of the two places would count 1, not 2.
TEST_F(StatementTest, ReusedNameCarriesOneValueToBothPlaces) {
    Sql other(path);
    other.exec("INSERT INTO STOK (SKOD, BARKOD1, BARKOD2) VALUES (1, 'A', 'X')");
    other.exec("INSERT INTO STOK (SKOD, BARKOD1, BARKOD2) VALUES (2, 'Y', 'A')");
    Statement lookup(transaction);
    lookup.setSql("SELECT COUNT(*) FROM STOK WHERE (BARKOD1 = :BARKOD) OR (BARKOD2 = :BARKOD)");
    lookup.setText("BARKOD", "A");
    lookup.execute();
    ASSERT_TRUE(lookup.fetch());
    EXPECT_EQ(lookup.asInteger(0), 2);
}

TEST_F(StatementTest, PreparedOnceWhileTheTextStaysTheSame) {
    Statement lookup(transaction);
    lookup.setSql("SELECT COUNT(*) FROM STOK WHERE SKOD = :SKOD");
    // COUNT gives one row even when no card matches, so each turn has exactly one row to fetch.
    // The second fetch finds the end and closes the result set, which leaves the statement ready
    // for the next value while it stays prepared.
    for (int i = 0; i < 3; ++i) {
        lookup.setInteger("SKOD", i);
        lookup.execute();
        EXPECT_TRUE(lookup.isPrepared());
        ASSERT_TRUE(lookup.fetch());
        EXPECT_FALSE(lookup.fetch());
        EXPECT_FALSE(lookup.isOpen());
    }
    // Setting the text drops the preparation even when the text is the same, so a caller that
    // wants to keep it sets the text once and changes only the values.
    lookup.setSql(lookup.sql());
    EXPECT_FALSE(lookup.isPrepared());
}

// A query of at most one row reads it with its execution, and no result set
// stays open; none is false, and two rows are the server's error.
TEST_F(StatementTest, SingletonQueryReadsItsRowWithItsExecution) {
    Sql other(path);
    other.exec("INSERT INTO STOK (SKOD, BARKOD1, STOKADI) VALUES (1, 'A', 'BIR')");
    other.exec("INSERT INTO STOK (SKOD, BARKOD1, STOKADI) VALUES (2, 'A', 'IKI')");
    other.exec("INSERT INTO STOK (SKOD, BARKOD1, STOKADI) VALUES (3, 'B', 'UC')");
    Statement query(transaction);
    query.setSql("SELECT SKOD, STOKADI FROM STOK WHERE BARKOD1 = :BARKOD");
    query.setText("BARKOD", "B");
    // The second turn runs the same statement with the same value and no close between, which
    // works only if the first left nothing open.
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(query.executeSingleton());
        EXPECT_FALSE(query.isOpen());
        EXPECT_EQ(query.asInteger(0), 3);
        EXPECT_EQ(query.asText(1), "UC");
    }
    query.setText("BARKOD", "C");
    EXPECT_FALSE(query.executeSingleton());
    query.setText("BARKOD", "A");
    EXPECT_THROW(query.executeSingleton(), DbError);
    // Neither the empty answer for C nor the error for the two rows of A spoils the statement: it
    // runs again with B and finds card 3.
    query.setText("BARKOD", "B");
    ASSERT_TRUE(query.executeSingleton());
    EXPECT_EQ(query.asInteger(0), 3);
}

TEST_F(StatementTest, UnassignedParameterIsNull) {
    Statement insert(transaction);
    insert.setSql("INSERT INTO STOKGRUP (KAYNO, ADI, KDVOR) VALUES (:KAYNO, :ADI, :KDVOR)");
    insert.setInteger("KAYNO", 5);
    insert.execute();
    // The row is read back over another connection, which sees only committed work. Retaining
    // keeps the transaction usable after the commit.
    transaction.commitRetaining();
    Sql other(path);
    EXPECT_EQ(other.rows("SELECT ADI, KDVOR FROM STOKGRUP"),
              (std::vector<std::vector<std::string>>{{"<null>", "<null>"}}));
}

// One value of each kind into one column of each declared type, read back as
// text through the server's own cast so no conversion of ours hides a fault.
struct ConversionCase {
    const char* columnType;
    enum Kind { Integer, Double, Text, Date } kind;
    // Read for every kind but Text: the integer, the double or the day count of a date. A double
    // holds each 32-bit integer exactly, so the cast back loses nothing.
    double number;
    const char* text;
    const char* expected; // CAST(V AS VARCHAR(40)) of the stored value
};

class ConversionTest : public StatementTest, public ::testing::WithParamInterface<ConversionCase> {};

TEST_P(ConversionTest, ValueReachesTheDeclaredType) {
    const ConversionCase& c = GetParam();
    Sql other(path);
    // The type is joined into the text because a column's type cannot be a parameter. The fixed
    // name T does not clash between cases, since each has its own database.
    other.exec(std::string("CREATE TABLE T (V ") + c.columnType + ")");
    Statement insert(transaction);
    insert.setSql("INSERT INTO T (V) VALUES (:V)");
    // The setter follows the kind of the value, not the type of the column, so a case such as an
    // integer into NUMERIC(9,2) exercises the conversion between the two.
    switch (c.kind) {
    case ConversionCase::Integer:
        insert.setInteger("V", static_cast<std::int32_t>(c.number));
        break;
    case ConversionCase::Double:
        insert.setDouble("V", c.number);
        break;
    case ConversionCase::Text:
        insert.setText("V", c.text);
        break;
    case ConversionCase::Date:
        insert.setDate("V", OleDate{c.number});
        break;
    }
    insert.execute();
    transaction.commitRetaining();
    EXPECT_EQ(other.value("SELECT CAST(V AS VARCHAR(40)) FROM T"), c.expected) << c.columnType;
}

// 8.5 into SMALLINT and 8.25 into DECIMAL(4,1) are exact halves: away from zero they give 9 and
// 8.3, where rounding to even would give 8 and 8.2. Day 2 is 1 January 1900. The last date lies
// 730485 days before 39479, exactly 2000 Gregorian years, so the year 8 must not be taken for 2008
// or 1908.
INSTANTIATE_TEST_SUITE_P(
    Types, ConversionTest,
    ::testing::Values(ConversionCase{"SMALLINT", ConversionCase::Integer, 18, "", "18"},
                      ConversionCase{"SMALLINT", ConversionCase::Double, 8.5, "", "9"},
                      ConversionCase{"INTEGER", ConversionCase::Integer, -2147483647, "", "-2147483647"},
                      ConversionCase{"INTEGER", ConversionCase::Double, 17.4, "", "17"},
                      ConversionCase{"NUMERIC(9,2)", ConversionCase::Double, 12.345, "", "12.35"},
                      ConversionCase{"NUMERIC(9,2)", ConversionCase::Integer, 7, "", "7.00"},
                      ConversionCase{"DECIMAL(4,1)", ConversionCase::Double, 8.25, "", "8.3"},
                      ConversionCase{"NUMERIC(15,2)", ConversionCase::Double, 1234567.891, "", "1234567.89"},
                      ConversionCase{"FLOAT", ConversionCase::Double, 0.5, "", "0.50000000"},
                      ConversionCase{"DOUBLE PRECISION", ConversionCase::Double, 1.25, "", "1.250000000000000"},
                      ConversionCase{"DOUBLE PRECISION", ConversionCase::Integer, 42, "", "42.00000000000000"},
                      ConversionCase{"CHAR(13)", ConversionCase::Text, 0, "8690000000017", "8690000000017"},
                      ConversionCase{"VARCHAR(20)", ConversionCase::Text, 0, "ab c", "ab c"},
                      ConversionCase{"VARCHAR(20)", ConversionCase::Integer, 123, "", "123"},
                      ConversionCase{"INTEGER", ConversionCase::Text, 0, "77", "77"},
                      // Text sent to a column that is not text travels as Windows-1254:
                      // its Turkish letters arrive as they are.
                      ConversionCase{"BLOB SUB_TYPE TEXT CHARACTER SET WIN1254", ConversionCase::Text, 0,
                                     "\xDE\xFE\xDD\xFD\xD0\xF0", "\xDE\xFE\xDD\xFD\xD0\xF0"},
                      ConversionCase{"DATE", ConversionCase::Date, 39479, "", "01-FEB-2008"},
                      ConversionCase{"DATE", ConversionCase::Date, 2, "", "01-JAN-1900"},
                      ConversionCase{"DATE", ConversionCase::Date, -691006, "", "01-FEB-0008"}));

// The text is used for the kind Text; for other kinds the number is sent as a double.
struct RefusedCase {
    const char* columnType;
    ConversionCase::Kind kind;
    double number;
    const char* text;
};

class RefusedValueTest : public StatementTest, public ::testing::WithParamInterface<RefusedCase> {};

// A value the column cannot take is refused by the server when the statement
// runs, with the server's own text, and the transaction stays usable.
TEST_P(RefusedValueTest, RefusedAtExecutionAndTransactionStaysUsable) {
    const RefusedCase& c = GetParam();
    Sql other(path);
    other.exec(std::string("CREATE TABLE T (V ") + c.columnType + ")");
    Statement insert(transaction);
    insert.setSql("INSERT INTO T (V) VALUES (:V)");
    if (c.kind == ConversionCase::Text)
        insert.setText("V", c.text);
    else
        insert.setDouble("V", c.number);
    // The setters above stand outside this check, so a value refused already when it is assigned
    // would fail the test.
    EXPECT_THROW(insert.execute(), DbError);
    transaction.rollbackRetaining();
    // The same statement is used again after the rollback, with NULL in place of the refused
    // value. The count of 1 then shows that the refused row left nothing behind.
    insert.setNull("V");
    insert.execute();
    transaction.commitRetaining();
    EXPECT_EQ(other.count("SELECT COUNT(*) FROM T"), 1);
}

// Each value is just outside its column in its own way. NUMERIC(4,2) is stored as a 16-bit integer
// of hundredths: 400.00 would be 40000, above 32767.
INSTANTIATE_TEST_SUITE_P(Types, RefusedValueTest,
                         ::testing::Values(RefusedCase{"SMALLINT", ConversionCase::Double, 70000, ""},
                                           RefusedCase{"INTEGER", ConversionCase::Double, 1e12, ""},
                                           RefusedCase{"NUMERIC(4,2)", ConversionCase::Double, 400.0, ""},
                                           RefusedCase{"CHAR(3)", ConversionCase::Text, 0, "ABCD"},
                                           RefusedCase{"VARCHAR(3)", ConversionCase::Text, 0, "ABCD"},
                                           RefusedCase{"INTEGER", ConversionCase::Text, 0, "12x"}));

TEST_F(StatementTest, ColumnsOfEveryTypeReadBackAsIntegerDoubleTextAndDate) {
    Statement query(transaction);
    // RDB$DATABASE holds one row, so each expression is read once. GEN_ID with a step of 0 reads
    // the generator without moving it.
    query.setSql(
        "SELECT CAST(12 AS SMALLINT), CAST(-7 AS INTEGER), CAST(2.5 AS NUMERIC(9,2)), "
        "CAST(3.75 AS DOUBLE PRECISION), CAST('  x  ' AS CHAR(6)), CAST('v ' AS VARCHAR(5)), "
        "CAST('2008-02-01 12:00' AS DATE), GEN_ID(SKOD, 0) FROM RDB$DATABASE");
    query.execute();
    ASSERT_TRUE(query.fetch());
    EXPECT_EQ(query.asInteger(0), 12);
    EXPECT_EQ(query.asInteger(1), -7);
    EXPECT_DOUBLE_EQ(query.asDouble(2), 2.5);
    EXPECT_EQ(query.asInteger(2), 3); // rounded half away from zero
    // The text of a number drops the zeros at its end: NUMERIC(9,2) gives 2.5 here, not 2.50 as
    // the server's own cast would.
    EXPECT_EQ(query.asText(2), "2.5");
    EXPECT_DOUBLE_EQ(query.asDouble(3), 3.75);
    EXPECT_EQ(query.asText(4), "  x"); // CHAR padding removed, leading spaces kept
    EXPECT_EQ(query.asText(5), "v ");  // VARCHAR kept as stored
    // The time of day is the fraction of the day count: noon adds 0.5 to 39479.
    EXPECT_DOUBLE_EQ(query.asDate(6).days, 39479.5);
    EXPECT_EQ(query.asInteger(7), 0);
    EXPECT_FALSE(query.isNull(0));
}

// Attachment ids are BIGINT even in dialect 1: read whole, as are integers of
// other types; other numbers are rounded, also past 32 bits.
TEST_F(StatementTest, ColumnsReadBackAsBigIntegers) {
    Statement query(transaction);
    query.setSql(
        "SELECT CURRENT_CONNECTION, CAST(-7 AS INTEGER), CAST(2.5 AS NUMERIC(9,2)), "
        "CAST(6000000000.4 AS DOUBLE PRECISION), CAST(NULL AS INTEGER) FROM RDB$DATABASE");
    query.execute();
    ASSERT_TRUE(query.fetch());
    // The id is not known beforehand, so the number is checked against the column's own text; a
    // cut to 32 bits would show as a difference once ids grow past them.
    EXPECT_EQ(std::to_string(query.asInt64(0)), query.asText(0));
    EXPECT_GT(query.asInt64(0), 0);
    EXPECT_EQ(query.asInt64(1), -7);
    EXPECT_EQ(query.asInt64(2), 3); // rounded half away from zero
    // Above 2147483647, so a conversion that went through 32 bits could not give it.
    EXPECT_EQ(query.asInt64(3), 6000000000LL);
    // NULL reads as 0; isNull tells it from a stored 0.
    EXPECT_EQ(query.asInt64(4), 0);
}

TEST_F(StatementTest, AStatementSurvivesAReconnectOfItsDatabase) {
    Session session(test::client(), {path, ""});
    Statement query(session.transaction());
    query.setSql("SELECT COUNT(*) FROM RDB$DATABASE");
    query.execute();
    // The first execution's row is still unread, so the connection is closed under a statement
    // that is prepared and has a result set open.
    session.close();
    // Nothing here connects again or sets the text anew: execute() itself has to attach, prepare
    // the kept text and run it.
    query.execute();
    ASSERT_TRUE(query.fetch());
    EXPECT_EQ(query.asInteger(0), 1);
}

} // namespace
} // namespace tesvira
