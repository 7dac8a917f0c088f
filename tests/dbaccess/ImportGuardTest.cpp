// The one-import-at-a-time guard on the embedded engine: one holder at a time,
// a refused claim leaves nothing behind, and while it is held it holds up none
// of the tool's own statements nor any other user of the database.
#include "dbaccess/Error.h"
#include "dbaccess/ImportGuard.h"
#include "dbaccess/Session.h"
#include "support/Sql.h"
#include "support/TempDir.h"
#include "support/TestDatabase.h"

#include <gtest/gtest.h>

namespace tesvira {
namespace {

using test::Sql;
using test::TempDir;

// Attachments other than the asking one that the database serves right now.
constexpr const char* kOtherAttachmentsSql =
    "SELECT COUNT(*) FROM MON$ATTACHMENTS WHERE MON$SYSTEM_FLAG = 0 AND MON$ATTACHMENT_ID <> CURRENT_CONNECTION";

class ImportGuardTest : public ::testing::Test {
protected:
    void SetUp() override {
        test::createDatabase(path);
        Sql(path).exec("INSERT INTO STOKGRUP (KAYNO, ADI) VALUES (1, 'KAMU')");
    }

    TempDir dir;
    std::string path = dir.file("eczane.fdb");
    // The connection of one copy of the tool; a guard only borrows its settings.
    Database database{test::client(), {path, ""}};
};

TEST_F(ImportGuardTest, OneHolderAtATimeAndTheNextOneGetsItWhenTheHolderLetsGo) {
    Sql observer(path);
    auto first = std::make_unique<ImportGuard>(database);
    EXPECT_TRUE(first->held());
    EXPECT_EQ(observer.count(kOtherAttachmentsSql), 1);

    Database otherCopy(test::client(), {path, ""});
    {
        ImportGuard second(otherCopy);
        EXPECT_FALSE(second.held());
        // The refused claim is gone at once; it keeps nobody out.
        EXPECT_EQ(observer.count(kOtherAttachmentsSql), 1);
    }
    {
        ImportGuard stillRefused(otherCopy);
        EXPECT_FALSE(stillRefused.held());
    }

    first->release();
    EXPECT_FALSE(first->held());
    EXPECT_EQ(observer.count(kOtherAttachmentsSql), 0);
    {
        ImportGuard afterRelease(otherCopy);
        EXPECT_TRUE(afterRelease.held());
        first->release();  // a second release changes nothing
        EXPECT_TRUE(afterRelease.held());
        ImportGuard refused(database);
        EXPECT_FALSE(refused.held());
    }
    first.reset();
    ImportGuard afterDestruction(database);
    EXPECT_TRUE(afterDestruction.held());
}

// A claim that cannot be made at all is an error, not another copy's import.
TEST_F(ImportGuardTest, AFailedAttachIsAnErrorNotARefusal) {
    Database missing(test::client(), {dir.file("yok.fdb"), ""});
    EXPECT_THROW(ImportGuard guard(missing), DbError);
    ImportGuard guard(database);
    EXPECT_TRUE(guard.held());
}

struct HoldUpCase {
    const char* name;
    const char* schema;
    const char* extra;  // one more statement on the schema, or nullptr
};

class ImportGuardHoldUpTest : public ::testing::TestWithParam<HoldUpCase> {};

// While a guard is held: the tool's own card inserts and price calls run
// (with the stock table's foreign key to the group table, without it, and with
// a trigger that writes the group row of every new card), another user writes
// and reads the group and stock tables, and the guard's attachment itself has
// written and locked no record.
TEST_P(ImportGuardHoldUpTest, HoldsUpNoStatementOfTheToolNorOfOtherUsers) {
    TempDir dir;
    const std::string path = dir.file("eczane.fdb");
    test::createDatabase(path, GetParam().schema);
    {
        Sql setup(path);
        setup.exec("INSERT INTO STOKGRUP (KAYNO, ADI, KARORAN) VALUES (1, 'KAMU', 0)");
        if (GetParam().extra) setup.exec(GetParam().extra);
    }
    Session session(test::client(), {path, ""});
    Transaction& transaction = session.transaction();
    Catalogue& catalogue = session.catalogue();
    session.open();

    ImportGuard guard(session.database());
    ASSERT_TRUE(guard.held());
    for (int line = 1; line <= 3; ++line) {
        transaction.commitRetaining();
        const std::int32_t code = catalogue.nextStockCode();
        ASSERT_NO_THROW(catalogue.insertCard(code, "869100000000" + std::to_string(line), "URUN", 1, 8, 25));
        transaction.commitRetaining();
        ASSERT_NO_THROW(catalogue.updatePrice(code, OleDate{39479}, 10));
        transaction.commitRetaining();
    }

    Sql other(path);
    other.exec("UPDATE STOKGRUP SET ADI = 'KAMU 2' WHERE KAYNO = 1");
    other.exec("INSERT INTO STOKGRUP (KAYNO, ADI) VALUES (2, 'YENI')");
    other.exec("INSERT INTO STOK (SKOD, BARKOD1, STOKGRUP) VALUES (9000, '8699999999999', 2)");
    EXPECT_EQ(other.count("SELECT COUNT(*) FROM STOKGRUP"), 2);
    EXPECT_EQ(other.count("SELECT COUNT(*) FROM STOK"), 4);
    EXPECT_EQ(other.count("SELECT COUNT(*) FROM STOKFIYAT"), 3);

    // The guard's attachment is the one that is neither the tool's nor ours.
    Statement self(transaction);
    self.setSql("SELECT CURRENT_CONNECTION FROM RDB$DATABASE");
    self.execute();
    ASSERT_TRUE(self.fetch());
    const std::string toolAttachment = self.asText(0);
    self.close();
    EXPECT_EQ(other.rows("SELECT COUNT(*), SUM(R.MON$RECORD_INSERTS + R.MON$RECORD_UPDATES + R.MON$RECORD_DELETES + "
                         "R.MON$RECORD_LOCKS) FROM MON$ATTACHMENTS A JOIN MON$RECORD_STATS R "
                         "ON R.MON$STAT_ID = A.MON$STAT_ID WHERE A.MON$SYSTEM_FLAG = 0 "
                         "AND A.MON$ATTACHMENT_ID NOT IN (CURRENT_CONNECTION, " + toolAttachment + ")"),
              (std::vector<std::vector<std::string>>{{"1", "0"}}));
}

INSTANTIATE_TEST_SUITE_P(
    Schemas, ImportGuardHoldUpTest,
    ::testing::Values(
        HoldUpCase{"ForeignKeyToGroups", "pharmacy_schema.sql", nullptr},
        HoldUpCase{"OtherColumnTypesNoForeignKey", "pharmacy_schema_variant.sql", nullptr},
        HoldUpCase{"TriggerWritesTheGroupRow", "pharmacy_schema.sql",
                   "CREATE TRIGGER STOK_GRUP_SAYAC FOR STOK AFTER INSERT AS BEGIN "
                   "UPDATE STOKGRUP SET KARORAN = KARORAN + 1 WHERE KAYNO = NEW.STOKGRUP; END"}),
    [](const ::testing::TestParamInfo<HoldUpCase>& info) { return std::string(info.param.name); });

} // namespace
} // namespace tesvira
