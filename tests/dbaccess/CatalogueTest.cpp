// The stock catalogue statements on a real pharmacy-shaped database.
#include "dbaccess/Cp1254.h"
#include "dbaccess/Error.h"
#include "dbaccess/Session.h"

#ifndef _WIN32
#include "support/ChildProcess.h"
#endif
#include "support/Sql.h"
#include "support/SystemText.h"
#include "support/TempDir.h"
#include "support/TestDatabase.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace tesvira {
namespace {

using test::Sql;
using test::TempDir;

class CatalogueTest : public ::testing::Test {
protected:
    void SetUp() override {
        test::createDatabase(path, schema());
        Sql setup(path);
        setup.exec("INSERT INTO STOKGRUP (KAYNO, ADI) VALUES (10, 'MAMA')");
        setup.exec("INSERT INTO STOKGRUP (KAYNO, ADI) VALUES (20, 'ILAC')");
        setup.exec("INSERT INTO STOKGRUP (KAYNO, ADI) VALUES (30, 'KOZMETIK')");
        setup.exec(
            "INSERT INTO STOK (SKOD, BARKOD1, BARKOD2, STOKADI) VALUES (100, '8690000000100', '8690000000999', 'VAR')");
        setup.exec("SET GENERATOR SKOD TO 500");
    }
    virtual std::string schema() const { return "pharmacy_schema.sql"; }

    TempDir dir;
    std::string path = dir.file("eczane.fdb");
    Session session{test::client(), {path, ""}};
    Transaction& transaction = session.transaction();
    Catalogue& catalogue = session.catalogue();
};

// The database's text of a write the catalogue raised.
std::string refusal(const std::function<void()>& write) {
    try {
        write();
    } catch (const DbError& error) {
        return error.what();
    }
    ADD_FAILURE() << "the write was not refused";
    return {};
}

// The connection's own id, as the monitoring tables list it: the one
// attachment besides the observer's.
TEST_F(CatalogueTest, AttachmentIdIsTheConnectionsOwn) {
    session.open();
    const std::int64_t id = catalogue.attachmentId();
    EXPECT_GT(id, 0);
    EXPECT_EQ(Sql(path).value("SELECT MON$ATTACHMENT_ID FROM MON$ATTACHMENTS WHERE MON$SYSTEM_FLAG = 0 "
                              "AND MON$ATTACHMENT_ID <> CURRENT_CONNECTION"),
              std::to_string(id));
    EXPECT_EQ(catalogue.attachmentId(), id);
}

// Reading the groups connects and starts the transaction when needed; the
// session holds them, the first by name being the one the window chooses at
// its start, and knows a key only when it is among them.
TEST_F(CatalogueTest, GroupsAreReadByNameAndStartTheTransaction) {
    session.readGroups();
    EXPECT_TRUE(transaction.isActive());
    const std::vector<StockGroup>& rows = session.groups();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].name, "ILAC");
    EXPECT_EQ(rows[1].name, "KOZMETIK");
    EXPECT_EQ(rows[2].name, "MAMA");
    EXPECT_EQ(session.firstGroupKey(), 20);
    EXPECT_TRUE(session.hasGroup(10));
    EXPECT_FALSE(session.hasGroup(99));
    EXPECT_EQ(catalogue.readGroups().size(), 3u);
}

TEST_F(CatalogueTest, EmptyGroupTableGivesNoGroupToChoose) {
    Sql(path).exec("DELETE FROM STOKGRUP");
    session.readGroups();
    EXPECT_TRUE(session.groups().empty());
    EXPECT_EQ(session.firstGroupKey(), std::nullopt);
    EXPECT_FALSE(session.hasGroup(0));
}

TEST_F(CatalogueTest, GroupsAddedByOthersAppearOnlyAfterAReload) {
    session.readGroups();
    Sql(path).exec("INSERT INTO STOKGRUP (KAYNO, ADI) VALUES (5, 'AAA')");
    EXPECT_EQ(session.groups().size(), 3u);
    EXPECT_FALSE(session.hasGroup(5));
    session.readGroups();
    EXPECT_EQ(session.groups().size(), 4u);
    EXPECT_EQ(session.firstGroupKey(), 5);
}

TEST_F(CatalogueTest, StockCodeLookupLooksAtBothBarcodes) {
    struct Case {
        const char* barcode;
        std::int32_t code;
    } cases[] = {{"8690000000100", 100}, {"8690000000999", 100}, {"8690000000101", 0}, {"869000000010", 0}};
    for (const auto& c : cases) EXPECT_EQ(catalogue.findStockCode(c.barcode), c.code) << c.barcode;
}

// Every barcode the catalogue's one-query read hands over as of a card whose
// code the lookup counts (or, with counted false, does not count), sorted.
std::vector<std::string> knownBarcodes(Catalogue& catalogue, bool counted = true) {
    std::vector<std::string> barcodes;
    catalogue.readKnownBarcodes([&barcodes, counted](std::string_view barcode, bool itsCodeCounts) {
        if (itsCodeCounts == counted) barcodes.emplace_back(barcode);
    });
    std::sort(barcodes.begin(), barcodes.end());
    return barcodes;
}

TEST_F(CatalogueTest, BarcodeReadHandsOverBothBarcodesOfEveryCardAndWhetherItsCodeCounts) {
    Sql setup(path);
    setup.exec("INSERT INTO STOK (SKOD, BARKOD1, BARKOD2) VALUES (101, NULL, ' 8690000000101  ')");
    setup.exec("INSERT INTO STOK (SKOD, BARKOD1, BARKOD2) VALUES (102, '8690000000102   ', '')");
    setup.exec("INSERT INTO STOK (SKOD, BARKOD1, BARKOD2) VALUES (103, NULL, NULL)");
    setup.exec("INSERT INTO STOK (SKOD, BARKOD1, BARKOD2) VALUES (0, 'ZERO', 'ZERO2')");
    setup.exec("INSERT INTO STOK (SKOD, BARKOD1, BARKOD2) VALUES (-5, 'NEGATIVE', NULL)");
    // Trailing blanks go, a leading blank stays, an empty barcode is one.
    EXPECT_EQ(knownBarcodes(catalogue),
              (std::vector<std::string>{"", " 8690000000101", "8690000000100", "8690000000102", "8690000000999"}));
    EXPECT_EQ(knownBarcodes(catalogue, false), (std::vector<std::string>{"NEGATIVE", "ZERO", "ZERO2"}));
    EXPECT_EQ(catalogue.findStockCode("8690000000102"), 102);
}

TEST_F(CatalogueTest, NextStockCodeAdvancesTheGeneratorOnEveryCall) {
    EXPECT_EQ(catalogue.nextStockCode(), 501);
    EXPECT_EQ(catalogue.nextStockCode(), 502);
    transaction.rollbackRetaining(); // generators stand outside transactions
    EXPECT_EQ(catalogue.nextStockCode(), 503);
}

// The generator's statement is prepared once for the session, not once per
// code drawn: the server lists it, between draws, as the same one statement
// (a new preparation would be a statement of a new id).
TEST_F(CatalogueTest, CodesAreDrawnThroughOneStatementPreparedOnce) {
    session.open();
    Sql monitor(path);
    const std::string generatorStatements = "SELECT MON$STATEMENT_ID FROM MON$STATEMENTS WHERE MON$ATTACHMENT_ID = " +
                                            std::to_string(catalogue.attachmentId()) + " AND MON$SQL_TEXT = '" +
                                            Catalogue::kGeneratorSql + "'";
    EXPECT_EQ(monitor.rows(generatorStatements), (std::vector<std::vector<std::string>>{}));
    EXPECT_EQ(catalogue.nextStockCode(), 501);
    const std::vector<std::vector<std::string>> prepared = monitor.rows(generatorStatements);
    ASSERT_EQ(prepared.size(), 1u);
    for (const std::int32_t expected : {502, 503}) {
        EXPECT_EQ(catalogue.nextStockCode(), expected);
        EXPECT_EQ(monitor.rows(generatorStatements), prepared);
    }
}

TEST_F(CatalogueTest, InsertedCardCarriesFixedFlagsRatesGroupAndNameBytes) {
    // Every byte a Windows-1254 name may hold above 127, assigned ones only.
    std::string name = cp1254FromUtf8("İLAÇ ğüşıöç ĞÜŞÖÇ ");
    for (int b = 0xA0; b <= 0xFF && name.size() < 50; b += 7) name += static_cast<char>(b);
    ASSERT_NO_THROW(catalogue.insertCard(777, "8691234567890", name, 30, 8, 25.5));
    transaction.commitRetaining();

    Sql other(path);
    const auto rows = other.rows(
        "SELECT BARKOD1, BARKOD2, STOKGRUP, RECTIP, HESTIP, MIADTAKIP, KDVOR, KAROR, SATIS FROM STOK WHERE SKOD = 777");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0], (std::vector<std::string>{"8691234567890", "<null>", "30", "0", "0", "1", "8", "25.5", "2"}));
    EXPECT_EQ(other.value("SELECT CAST(STOKADI AS VARCHAR(50) CHARACTER SET OCTETS) FROM STOK WHERE SKOD = 777"), name);
}

// The caller rolls back retaining after a refused insert, as the run does.
TEST_F(CatalogueTest, FailedInsertRaisesTheDatabasesErrorAndARollbackLeavesTheTransactionUsable) {
    // Uncommitted work before the failure is undone by the rollback.
    ASSERT_NO_THROW(catalogue.insertCard(600, "1", "UNDONE", 20, 8, 0));
    const std::string text = refusal([&] { catalogue.insertCard(100, "2", "DUPLICATE CODE", 20, 8, 0); });
    EXPECT_NE(text.find("PK_STOK"), std::string::npos) << text;
    transaction.rollbackRetaining();
    EXPECT_TRUE(transaction.isActive());

    ASSERT_NO_THROW(catalogue.insertCard(601, "3", "AFTER", 20, 8, 0));
    transaction.commitRetaining();
    Sql other(path);
    EXPECT_EQ(other.count("SELECT COUNT(*) FROM STOK WHERE SKOD IN (600, 601)"), 1);
    EXPECT_EQ(other.count("SELECT COUNT(*) FROM STOK WHERE SKOD = 601"), 1);
}

TEST_F(CatalogueTest, InsertIntoAGroupThatDoesNotExistIsRefusedByTheDatabase) {
    Sql(path).exec("DELETE FROM STOKGRUP");
    EXPECT_TRUE(catalogue.readGroups().empty());
    const std::string text = refusal([&] { catalogue.insertCard(602, "4", "NO GROUP", 0, 8, 0); });
    EXPECT_NE(text.find("FK_STOK_GRUP"), std::string::npos) << text;
}

// The server's own text comes through the WIN1254 connection and keeps its
// Turkish letters.
TEST_F(CatalogueTest, FailureTextWithTurkishLettersFromTheDatabaseComesUnchanged) {
    Sql setup(path);
    setup.exec(cp1254FromUtf8("CREATE EXCEPTION E_SISE 'Şişe kırık: ğüşıöç İĞÜŞÖÇ'"));
    setup.exec(
        "CREATE TRIGGER T_STOK_SISE FOR STOK BEFORE INSERT AS BEGIN "
        "IF (NEW.STOKADI = 'KIRIK') THEN EXCEPTION E_SISE; END");
    const std::string text = refusal([&] { catalogue.insertCard(603, "7", "KIRIK", 20, 8, 0); });
    EXPECT_NE(text.find("Şişe kırık: ğüşıöç İĞÜŞÖÇ"), std::string::npos) << text;
}

TEST_F(CatalogueTest, PriceIsRecordedAsADateWithoutTimeOldPriceAndIncreaseZero) {
    ASSERT_NO_THROW(catalogue.updatePrice(100, OleDate{39479.75}, 12.5));
    transaction.commitRetaining();
    Sql other(path);
    // The date reads back as a whole day count: no time of day was stored.
    EXPECT_EQ(other.rows("SELECT SKOD, TARIH, ESKIFIYAT, YENIFIYAT, ARTIS FROM STOKFIYAT"),
              (std::vector<std::vector<std::string>>{{"100", "39479", "0", "12.5", "0"}}));
}

TEST_F(CatalogueTest, FailedPriceCallRaisesTheDatabasesErrorAndKeepsTheCommittedCard) {
    ASSERT_NO_THROW(catalogue.insertCard(700, "5", "CARD", 20, 8, 0));
    transaction.commitRetaining();
    const std::string text = refusal([&] { catalogue.updatePrice(700, OleDate{39479}, 5000000); }); // a check
    EXPECT_NE(text.find("CK_STOKFIYAT_FIYAT"), std::string::npos) << text;
    transaction.rollbackRetaining();
    Sql other(path);
    EXPECT_EQ(other.count("SELECT COUNT(*) FROM STOK WHERE SKOD = 700"), 1);
    EXPECT_EQ(other.count("SELECT COUNT(*) FROM STOKFIYAT"), 0);
}

// Another user's open transaction holds the card; the tool must not wait.
TEST_F(CatalogueTest, WriteMeetingALockedRecordFailsAtOnceWithTheLockConflict) {
    Sql other(path);
    other.transaction().ensureActive();
    Statement hold(other.transaction());
    hold.setSql("UPDATE STOK SET STOKADI = 'HELD' WHERE SKOD = 100");
    hold.execute(); // left uncommitted

    // Without "nowait" this call would block until the other user commits.
    const std::string text = refusal([&] { catalogue.updatePrice(100, OleDate{39479}, 10); });
    EXPECT_NE(text.find("update conflicts with concurrent update"), std::string::npos) << text;
    other.transaction().rollback();
}

TEST_F(CatalogueTest, ProgramEndCommitsCardsWrittenSinceTheLastCommit) {
    {
        Session own(test::client(), {path, ""});
        own.open();
        ASSERT_NO_THROW(own.catalogue().insertCard(800, "6", "AT END", 20, 8, 0));
    }
    EXPECT_EQ(Sql(path).count("SELECT COUNT(*) FROM STOK WHERE SKOD = 800"), 1);
}

// The demo pharmacy that the start script makes declares the Turkish
// collation for names, as a pharmacy's own database does: the chooser lists
// the groups in Turkish alphabetical order.
TEST(DemoPharmacyTest, GroupsAreListedInTurkishAlphabeticalOrder) {
    TempDir dir;
    const std::string path = dir.file("ECZANE.FDB");
#ifdef _WIN32
    // The generator is a Linux program: run_windows_tests.sh made the demo
    // pharmacy beside the template databases.
    const std::filesystem::path made =
        test::pathFromUtf8(test::environmentText("TESVIRA_WINDOWS_TEST_TEMPLATES")) / "demo-pharmacy.fdb";
    ASSERT_TRUE(std::filesystem::is_regular_file(made)) << "run through tests/windows/run_windows_tests.sh";
    std::filesystem::copy_file(made, test::pathFromUtf8(path));
#else
    const test::ProgramResult generated =
        test::runProgram({"python3", TESVIRA_GENERATE_PHARMACY, "--database", path, "--lines", "0", "--known", "0"});
    ASSERT_TRUE(generated.succeeded()) << generated.output;
#endif

    Session session(test::client(), {path, ""});
    session.open();
    std::vector<std::string> names;
    for (const StockGroup& group : session.groups()) names.push_back(utf8FromCp1254(group.name));
    EXPECT_EQ(names, (std::vector<std::string>{"ÇOCUK MAMALARI", "GIDA TAKVİYESİ", "KAMU İLAÇ GRUBU",
                                               "KOZMETİK ÜRÜNLER", "MEDİKAL MALZEME"}));
}

// A pharmacy database may declare other reasonable types for the same columns.
class CatalogueVariantTest : public CatalogueTest {
protected:
    std::string schema() const override { return "pharmacy_schema_variant.sql"; }
};

// The group table's rates are text here; the list never converts them, so no
// value they hold keeps the groups from being listed.
TEST_F(CatalogueVariantTest, GroupRatesHeldAsTextThatDoesNotConvertNeverStopTheGroupList) {
    Sql setup(path);
    setup.exec("UPDATE STOKGRUP SET KDVOR = '8,00', KARORAN = '25,50' WHERE KAYNO = 10");
    setup.exec("UPDATE STOKGRUP SET KDVOR = 'yok', KARORAN = '%18' WHERE KAYNO = 20");
    setup.exec("UPDATE STOKGRUP SET KDVOR = '1.234,5', KARORAN = '' WHERE KAYNO = 30");
    session.readGroups();
    std::vector<std::pair<std::int32_t, std::string>> groups;
    for (const StockGroup& group : session.groups()) groups.emplace_back(group.key, group.name);
    EXPECT_EQ(groups,
              (std::vector<std::pair<std::int32_t, std::string>>{{20, "ILAC"}, {30, "KOZMETIK"}, {10, "MAMA"}}));
    EXPECT_EQ(session.firstGroupKey(), 20);
    EXPECT_STREQ(Catalogue::kGroupListSql, "SELECT KAYNO, ADI, KDVOR, KARORAN FROM STOKGRUP\nORDER BY ADI");
}

TEST_F(CatalogueVariantTest, KnownBarcodesComeWithoutTheirCharPadding) {
    Sql(path).exec("INSERT INTO STOK (SKOD, BARKOD1, BARKOD2) VALUES (101, '12345', ' 678')");
    EXPECT_EQ(knownBarcodes(catalogue), (std::vector<std::string>{" 678", "12345", "8690000000100", "8690000000999"}));
}

TEST_F(CatalogueVariantTest, CardAndPriceWorkWithCharNumericAndSmallintColumns) {
    EXPECT_EQ(catalogue.readGroups().at(0).name, "ILAC"); // CHAR padding gone
    EXPECT_EQ(catalogue.findStockCode("8690000000999"), 100);
    const std::int32_t code = catalogue.nextStockCode();
    ASSERT_NO_THROW(catalogue.insertCard(code, "8691111111111", "KREM", 20, 8.5, 25.125));
    transaction.commitRetaining();
    ASSERT_NO_THROW(catalogue.updatePrice(code, OleDate{39479}, 19.99));
    transaction.commitRetaining();
    EXPECT_EQ(catalogue.findStockCode("8691111111111"), code);

    Sql other(path);
    EXPECT_EQ(
        other.rows(
            "SELECT CAST(SKOD AS INTEGER), BARKOD1, STOKADI, STOKGRUP, KDVOR, KAROR, SATIS FROM STOK WHERE BARKOD1 = '8691111111111'"),
        (std::vector<std::vector<std::string>>{
            {std::to_string(code), "8691111111111", "KREM", "20", "8.5", "25.125", "2"}}));
    EXPECT_EQ(other.value("SELECT YENIFIYAT FROM STOKFIYAT"), "19.99");
}

// Barcodes in Unicode under a case-insensitive collation, and stock codes
// that are floating-point numbers and may be null.
class CatalogueLooseTest : public CatalogueTest {
protected:
    std::string schema() const override { return "pharmacy_schema_loose.sql"; }
};

// Only a code that the lookup reads as greater than 0 counts: 0.4 reads as 0,
// 0.6 as 1, a null as 0.
TEST_F(CatalogueLooseTest, KnownBarcodesAreThoseOfCodesTheLookupReadsAsPositive) {
    Sql setup(path);
    setup.exec("INSERT INTO STOK (SKOD, BARKOD1) VALUES (NULL, 'NULL CODE')");
    setup.exec("INSERT INTO STOK (SKOD, BARKOD1) VALUES (0.4, 'POINT FOUR')");
    setup.exec("INSERT INTO STOK (SKOD, BARKOD1) VALUES (0.6, 'POINT SIX')");
    setup.exec("INSERT INTO STOK (SKOD, BARKOD1) VALUES (-1, 'MINUS ONE')");
    setup.exec("INSERT INTO STOK (SKOD, BARKOD1) VALUES (5, 'Abc')");
    EXPECT_EQ(knownBarcodes(catalogue),
              (std::vector<std::string>{"8690000000100", "8690000000999", "Abc", "POINT SIX"}));
    EXPECT_EQ(knownBarcodes(catalogue, false), (std::vector<std::string>{"MINUS ONE", "NULL CODE", "POINT FOUR"}));
    for (const char* barcode : {"POINT FOUR", "POINT SIX", "abc"}) {
        EXPECT_EQ(catalogue.findStockCode(barcode) > 0, std::string(barcode) != "POINT FOUR") << barcode;
    }
}

// A barcode the WIN1254 connection cannot deliver fails the read; the
// statement is closed and the transaction goes on as before.
TEST_F(CatalogueLooseTest, ReadThatFailsLeavesTheTransactionUsable) {
    Sql setup(path);
    setup.exec(
        "INSERT INTO STOK (SKOD, BARKOD1, BARKOD2) VALUES (101, '8690000000101', "
        "CAST(x'38363930E286923130' AS VARCHAR(20) CHARACTER SET UTF8))"); // an arrow inside
    EXPECT_THROW(knownBarcodes(catalogue), DbError);
    EXPECT_THROW(knownBarcodes(catalogue), DbError); // the statement was closed: it runs again
    EXPECT_EQ(catalogue.findStockCode("8690000000101"), 101);
    ASSERT_NO_THROW(catalogue.insertCard(catalogue.nextStockCode(), "8691111111111", "AFTER", 20, 8, 0));
    transaction.commitRetaining();
    EXPECT_EQ(Sql(path).count("SELECT COUNT(*) FROM STOK WHERE BARKOD1 = '8691111111111'"), 1);
}

} // namespace
} // namespace tesvira
