// What a failure the database reports is about, for real failures of a real
// database: those about the line being written, after which an import goes
// on, and those about the database as a whole, which stop it.
#include "dbaccess/Error.h"
#include "dbaccess/FailureTable.h"
#include "dbaccess/Session.h"
#include "support/FirebirdTools.h"
#include "support/Sql.h"
#include "support/TempDir.h"
#include "support/TestDatabase.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>

namespace tesvira {
namespace {

using test::Sql;
using test::TempDir;

struct FailureCase {
    const char* name;
    // Prepares the database, with the test's own connection; may be empty.
    std::function<void(Sql& other)> arrange;
    // The write that fails, on the tool's session.
    std::function<void(Session& session)> write;
    FailureScope scope;
};

void PrintTo(const FailureCase& c, std::ostream* out) { *out << c.name; }

class FailureScopeTest : public ::testing::TestWithParam<FailureCase> {
protected:
    void SetUp() override {
        test::createDatabase(path);
        Sql setup(path);
        setup.exec("INSERT INTO STOKGRUP (KAYNO, ADI) VALUES (1, 'KAMU')");
        setup.exec("INSERT INTO STOK (SKOD, BARKOD1, STOKADI, STOKGRUP) VALUES (100, '8690000000100', 'VAR', 1)");
    }

    TempDir dir;
    std::string path = dir.file("eczane.fdb");
};

void insertCard(Session& session, std::int32_t code, const std::string& name) {
    session.catalogue().insertCard(code, "8691000000001", name, 1, 8, 25);
}

TEST_P(FailureScopeTest, IsDecidedByTheErrorsCodes) {
    Session session(test::client(), {path, ""});
    session.open();
    Sql other(path);
    if (GetParam().arrange) GetParam().arrange(other);
    try {
        GetParam().write(session);
        FAIL() << "the write did not fail";
    } catch (const DbError& error) {
        EXPECT_EQ(failureScope(error), GetParam().scope) << error.what();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FailureScopeTest,
    ::testing::Values(
        FailureCase{"DuplicateKey", {}, [](Session& s) { insertCard(s, 100, "AYNI KOD"); }, FailureScope::Line},
        FailureCase{"GroupThatDoesNotExist", {},
                    [](Session& s) { s.catalogue().insertCard(501, "8691000000001", "GRUPSUZ", 99, 8, 25); },
                    FailureScope::Line},
        FailureCase{"CheckConstraint", {},
                    [](Session& s) { s.catalogue().updatePrice(100, OleDate{39479}, 5000000); }, FailureScope::Line},
        FailureCase{"NameTooLongForItsColumn", {}, [](Session& s) { insertCard(s, 501, std::string(60, 'A')); },
                    FailureScope::Line},
        FailureCase{"ProceduresOwnException",
                    [](Sql& other) {
                        other.exec("CREATE EXCEPTION E_RED 'reddedildi'");
                        other.exec("CREATE TRIGGER T_RED FOR STOKFIYAT BEFORE INSERT AS BEGIN EXCEPTION E_RED; END");
                    },
                    [](Session& s) { s.catalogue().updatePrice(100, OleDate{39479}, 10); }, FailureScope::Line},
        FailureCase{"RecordHeldByAnotherUser",
                    [](Sql& other) {
                        other.exec("CREATE TRIGGER T_SAYAC FOR STOK AFTER INSERT AS BEGIN "
                                   "UPDATE STOKGRUP SET KARORAN = 1 WHERE KAYNO = NEW.STOKGRUP; END");
                        other.transaction().ensureActive();
                        Statement hold(other.transaction());
                        hold.setSql("UPDATE STOKGRUP SET ADI = 'KAMU' WHERE KAYNO = 1");
                        hold.execute();
                    },
                    [](Session& s) { insertCard(s, 501, "KILITLI"); }, FailureScope::Line},
        FailureCase{"ConnectionEndedByTheAdministrator",
                    [](Sql& other) {
                        other.exec("DELETE FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID <> CURRENT_CONNECTION "
                                   "AND MON$SYSTEM_FLAG = 0");
                    },
                    [](Session& s) { insertCard(s, 501, "KOPUK"); }, FailureScope::Database},
        FailureCase{"ReadOnlyTransaction", {},
                    [](Session& s) {
                        s.transaction().commit();
                        Database& database = s.database();
                        Database readOnly(database.client(), {database.settings().databasePath, "",
                                                              AccessMode::ReadOnly});
                        readOnly.connect();
                        Transaction transaction(readOnly);
                        transaction.start();
                        Statement insert(transaction);
                        insert.setSql("INSERT INTO STOKGRUP (KAYNO, ADI) VALUES (2, 'YENI')");
                        insert.execute();
                    },
                    FailureScope::Database}),
    [](const auto& info) { return std::string(info.param.name); });

// The database switched to read-only (a copy kept for reports) takes no
// write at all.
TEST(FailureScope, ReadOnlyDatabaseIsAboutTheDatabase) {
    TempDir dir;
    const std::string path = dir.file("eczane.fdb");
    test::createDatabase(path);
    test::runGfix(path, {"-mode", "read_only"});
    Database database(test::client(), {path, "", AccessMode::ReadOnly});
    database.connect();
    Transaction transaction(database);
    transaction.start();
    Statement draw(transaction);
    draw.setSql("SELECT GEN_ID(SKOD, 1) FROM RDB$DATABASE");
    try {
        draw.execute();
        draw.fetch();
        FAIL() << "the read-only database took a write";
    } catch (const DbError& error) {
        EXPECT_EQ(failureScope(error), FailureScope::Database) << error.what();
    }
}

TEST(FailureScope, EveryCodeIsListedOnce) {
    std::set<long> codes;
    for (const FailureKind& kind : failureKinds()) EXPECT_TRUE(codes.insert(kind.code).second) << kind.code;
}

} // namespace
} // namespace tesvira
