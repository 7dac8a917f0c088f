// The run knows the catalogue's barcodes before its first line: what it
// stores is exactly what a run that looks up every line stores, whatever the
// catalogue's columns, codes and collations, and when the barcodes cannot be
// read at all; and a known barcode costs no statement.
#include "dbaccess/Cp1254.h"
#include "import/ImportRun.h"

#include "support/RecordingHost.h"
#include "support/RecordingMessageBox.h"
#include "support/Sql.h"
#include "support/StockListWriter.h"
#include "support/TempDir.h"
#include "support/TestDatabase.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace tesvira {
namespace {

using test::listLine;
using test::Sql;
using test::TempDir;
using Rows = std::vector<std::vector<std::string>>;

// Margin, tax rate, date and price are the same in each line, so the lines of a case differ only
// in barcode and name. The barcode goes in as given, blanks included, because some cases depend on
// them.
std::string product(const std::string& barcode, const std::string& name) {
    return listLine(barcode, name, "25", "8", "01.02.2008", "10");
}

// Everything a run leaves in a database and on the screen.
struct Outcome {
    Rows cards;
    Rows prices;
    // Kept as the text the query returns. It differs if one run drew a code that the other did
    // not, even where the card was never stored.
    std::string lastCode;
    std::vector<std::string> messages;
    std::int32_t added = 0;
};

// EXPECT_EQ on two outcomes needs this. Rows and messages are compared in order, so the queries
// that fill them must sort their rows.
bool operator==(const Outcome& a, const Outcome& b) {
    return a.cards == b.cards && a.prices == b.prices && a.lastCode == b.lastCode && a.messages == b.messages &&
           a.added == b.added;
}

// GoogleTest calls this when a comparison fails. Values stand in brackets so that blanks at their
// ends can be seen; prices are given only as a count, so a difference within a price row has to be
// looked up in the database.
void PrintTo(const Outcome& o, std::ostream* out) {
    *out << "added " << o.added << ", last code " << o.lastCode << ", " << o.cards.size() << " cards:";
    for (const auto& row : o.cards) {
        *out << "\n   ";
        for (const auto& value : row) *out << " [" << value << "]";
    }
    *out << "\n  " << o.prices.size() << " prices, messages:";
    for (const auto& message : o.messages) *out << " [" << message << "]";
}

// Runs the list on the database as the window would after its start-up (the
// first group chosen), with or without reading the catalogue's barcodes first.
Outcome importInto(const std::string& databasePath, const std::string& listPath, bool knownBarcodes) {
    Outcome outcome;
    {
        // This scope closes the run's own connection before the results are read. The queries
        // below then see only what was committed, through a connection that took no part in the
        // run.
        Session session(test::client(), {databasePath, ""});
        session.open();
        test::RecordingHost host;
        test::RecordingMessageBox box;
        ImportRun importRun(session, host, box, RegionalSettings{}, 2026);
        importRun.setListPath(listPath);
        // Must be set before run(), which is where the barcodes would be read. It is the one
        // setting in which the two compared runs differ.
        importRun.setKnownBarcodesEnabled(knownBarcodes);
        importRun.run(session.firstGroupKey());
        outcome.added = importRun.count();
        for (const auto& message : box.messages) outcome.messages.push_back(message.text);
    }
    Sql stored(databasePath);
    // The casts to OCTETS fetch barcodes and names as raw bytes. That way a barcode the
    // connection's character set cannot express is still readable, and texts that a
    // case-insensitive collation treats as equal still count as different. Four sort columns are
    // used because codes may be NULL in the loose schema and so cannot order the rows alone.
    outcome.cards = stored.rows(
        "SELECT SKOD, CAST(BARKOD1 AS VARCHAR(80) CHARACTER SET OCTETS), "
        "CAST(BARKOD2 AS VARCHAR(80) CHARACTER SET OCTETS), CAST(STOKADI AS VARCHAR(200) CHARACTER SET OCTETS), "
        "STOKGRUP, RECTIP, HESTIP, MIADTAKIP, KDVOR, KAROR, SATIS, FIYAT FROM STOK ORDER BY 1, 2, 3, 4");
    outcome.prices = stored.rows("SELECT * FROM STOKFIYAT ORDER BY 1, 2, 3, 4");
    // A step of 0 returns the generator's current value without advancing it.
    outcome.lastCode = stored.value("SELECT GEN_ID(SKOD, 0) FROM RDB$DATABASE");
    return outcome;
}

struct CatalogueCase {
    const char* name;
    const char* schema;
    std::vector<std::string> cards; // statements that fill the catalogue
    std::vector<std::string> list;  // data lines
    // Checked against the run that looks up every line; the other run is held to it through the
    // comparison of outcomes.
    int added;                      // cards a run adds
    // The default lies above the codes the cases give their cards, so the first new card gets 501.
    // A case that sets -10 gets -9 and -8 for its two new cards.
    int lastCode = 500;             // the generator SKOD before the run
};

// Without this GoogleTest would describe a failing parameter by its raw bytes.
void PrintTo(const CatalogueCase& c, std::ostream* out) { *out << c.name; }

class KnownBarcodesRunTest : public ::testing::TestWithParam<CatalogueCase> {};

// Two copies of one database take the same list, one run reading the
// catalogue's barcodes first, the other looking up every line.
TEST_P(KnownBarcodesRunTest, StoresWhatLookingUpEveryLineStores) {
    const CatalogueCase& c = GetParam();
    TempDir dir;
    const std::string original = dir.file("original.fdb");
    test::createDatabase(original, c.schema);
    {
        // The setup connection is closed at the end of this scope, before the file is copied. A
        // copy taken while the database is open could lack pages not yet written to it.
        Sql setup(original);
        // A run is refused when no group is chosen, so the first group's key must exist.
        setup.exec("INSERT INTO STOKGRUP (KAYNO, ADI) VALUES (10, 'MAMA')");
        for (const std::string& statement : c.cards) setup.exec(statement);
        setup.exec("SET GENERATOR SKOD TO " + std::to_string(c.lastCode));
    }
    const std::string withSet = dir.file("with-set.fdb");
    const std::string perLine = dir.file("per-line.fdb");
    // Both runs start from identical files, so a difference between their outcomes can only come
    // from how they recognise known barcodes.
    std::filesystem::copy_file(original, withSet);
    std::filesystem::copy_file(original, perLine);
    const std::string listPath = dir.file("KAMUSTOK.TXT");
    test::writeList(listPath, c.list);

    // The line-by-line run is the reference. Its count is also checked against the case's own
    // number, since two runs that were wrong in the same way would still be equal.
    const Outcome expected = importInto(perLine, listPath, false);
    EXPECT_EQ(expected.added, c.added);
    EXPECT_EQ(importInto(withSet, listPath, true), expected);
}

// Given as UTF-8 bytes in hexadecimal because the statements are otherwise Windows-1254 text,
// which has no arrow.
const std::string kArrowBarcode = "CAST(x'38363930E286923130' AS VARCHAR(20) CHARACTER SET UTF8)"; // 8690→10

// The counts follow from the lookup's rules: only a card whose code is above 0 makes a barcode
// known, trailing blanks are ignored and a stored leading blank is not. In the first case the five
// additions are the leading-blank barcode, code 0, code -7, 8691000000001 and 12345, whose padded
// and unpadded lines are one product. In the loose schema, code 0.4 counts as 0 and its barcode is
// added, while 0.6 counts as 1 and is known. A barcode whose first card has code 0 is added each
// time it is listed.
INSTANTIATE_TEST_SUITE_P(
    Catalogues, KnownBarcodesRunTest,
    ::testing::Values(
        CatalogueCase{
            "VarcharBarcodes",
            "pharmacy_schema.sql",
            {"INSERT INTO STOK (SKOD, BARKOD1, BARKOD2, STOKADI) VALUES (100, '8690000000100', '8690000000999', 'VAR')",
             "INSERT INTO STOK (SKOD, BARKOD1, STOKADI) VALUES (101, ' 8690000000101', 'LEADING BLANK')",
             "INSERT INTO STOK (SKOD, BARKOD1, STOKADI) VALUES (102, '8690000000102   ', 'TRAILING BLANKS')",
             "INSERT INTO STOK (SKOD, BARKOD2, STOKADI) VALUES (103, '8690000000103', 'ONLY BARKOD2')",
             "INSERT INTO STOK (SKOD, BARKOD1, STOKADI) VALUES (0, '8690000000000', 'CODE ZERO')",
             "INSERT INTO STOK (SKOD, BARKOD1, STOKADI) VALUES (-7, '8690000000007', 'CODE NEGATIVE')"},
            {product("8690000000100", "KNOWN"), product("8690000000999", "KNOWN AS BARKOD2"),
             product("8690000000102", "STORED WITH TRAILING BLANKS"), product("8690000000103", "ONLY BARKOD2"),
             product("8690000000101", "STORED WITH A LEADING BLANK"), product("8690000000000", "CODE ZERO"),
             product("8690000000007", "CODE NEGATIVE"), product("8691000000001", "NEW"),
             product("8691000000001", "NEW AGAIN"), product("  12345", "PADDED"), product("12345", "UNPADDED"), "",
             product("", "NO BARCODE"), product("8690000000100", "KNOWN AGAIN")},
            5},
        CatalogueCase{
            "CharBarcodes",
            "pharmacy_schema_variant.sql",
            {"INSERT INTO STOK (SKOD, BARKOD1, BARKOD2, STOKADI) VALUES (100, '8690000000100', '8690000000999', 'VAR')",
             "INSERT INTO STOK (SKOD, BARKOD1, STOKADI) VALUES (101, '12345', 'PADDED BY CHAR')",
             "INSERT INTO STOK (SKOD, BARKOD1, STOKADI) VALUES (102, ' 678', 'LEADING BLANK')"},
            {product("8690000000999", "KNOWN AS BARKOD2"), product("12345", "KNOWN, PADDED IN THE TABLE"),
             product(" 678", "STORED WITH A LEADING BLANK"), product("8691000000001", "NEW"),
             product("8691000000001", "NEW AGAIN")},
            2},
        CatalogueCase{
            "CaseInsensitiveUnicodeBarcodesAndLooseCodes",
            "pharmacy_schema_loose.sql",
            {"INSERT INTO STOK (SKOD, BARKOD1, STOKADI) VALUES (100, 'ABC', 'UPPER CASE')",
             cp1254FromUtf8("INSERT INTO STOK (SKOD, BARKOD1, STOKADI) VALUES (101, 'ŞEKER', 'TURKISH')"),
             "INSERT INTO STOK (SKOD, BARKOD1, STOKADI) VALUES (NULL, 'NULLCODE', 'CODE NULL')",
             "INSERT INTO STOK (SKOD, BARKOD1, STOKADI) VALUES (0, 'ZERO', 'CODE ZERO')",
             "INSERT INTO STOK (SKOD, BARKOD1, STOKADI) VALUES (-3, 'NEGATIVE', 'CODE NEGATIVE')",
             "INSERT INTO STOK (SKOD, BARKOD1, STOKADI) VALUES (0.4, 'POINT4', 'CODE 0.4')",
             "INSERT INTO STOK (SKOD, BARKOD2, STOKADI) VALUES (0.6, 'POINT6', 'CODE 0.6')"},
            // "abc" and "şeker" are not in the set, yet the collation finds them.
            {product("abc", "LOWER CASE"), product("ABC", "UPPER CASE"), product(cp1254FromUtf8("şeker"), "LOWER"),
             product(cp1254FromUtf8("ŞEKER"), "UPPER"), product("NULLCODE", "CODE NULL"), product("ZERO", "CODE ZERO"),
             product("NEGATIVE", "CODE NEGATIVE"), product("POINT4", "CODE 0.4"), product("point6", "CODE 0.6"),
             product("new1", "NEW"), product("NEW1", "NEW IN OTHER CASE")},
            5},
        CatalogueCase{"BarcodesTheConnectionCannotDeliver",
                      "pharmacy_schema_loose.sql",
                      {"INSERT INTO STOK (SKOD, BARKOD1, STOKADI) VALUES (100, 'ABC', 'UPPER CASE')",
                       "INSERT INTO STOK (SKOD, BARKOD1, BARKOD2, STOKADI) VALUES (101, '8690000000101', " +
                           kArrowBarcode + ", 'ARROW')"},
                      {product("abc", "LOWER CASE"), product("8690000000101", "KNOWN"), product("8691000000001", "NEW"),
                       product("8691000000001", "NEW AGAIN"), product("ABC", "UPPER CASE")},
                      1},
        // The lookup's first row decides a barcode that cards with and
        // without a counted code share; here the uncounted card comes first.
        CatalogueCase{
            "BarcodesSharedWithCardsWhoseCodeDoesNotCount",
            "pharmacy_schema_loose.sql",
            {"INSERT INTO STOK (SKOD, BARKOD1, STOKADI) VALUES (0, '8690000000555', 'CODE ZERO')",
             "INSERT INTO STOK (SKOD, BARKOD1, STOKADI) VALUES (100, '8690000000555', 'SAME BARCODE')",
             "INSERT INTO STOK (SKOD, BARKOD2, STOKADI) VALUES (NULL, '8690000000666', 'CODE NULL')",
             "INSERT INTO STOK (SKOD, BARKOD1, STOKADI) VALUES (101, '8690000000666', 'SAME BARCODE')",
             "INSERT INTO STOK (SKOD, BARKOD1, STOKADI) VALUES (102, '8690000000777', 'ALONE')"},
            {product("8690000000555", "SHARED WITH CODE ZERO"), product("8690000000666", "SHARED WITH CODE NULL"),
             product("8690000000777", "KNOWN"), product("8690000000555", "AGAIN")},
            3},
        // New cards get codes below 0, which no lookup counts: a barcode
        // twice in the list is added twice.
        CatalogueCase{
            "CodesBelowZeroFromTheGenerator",
            "pharmacy_schema.sql",
            {"INSERT INTO STOK (SKOD, BARKOD1, STOKADI) VALUES (100, '8690000000100', 'VAR')"},
            {product("8691000000001", "NEW"), product("8691000000001", "NEW AGAIN"), product("8690000000100", "KNOWN")},
            2,
            -10}),
    [](const auto& info) { return std::string(info.param.name); });

// Once the barcodes are read, the tool's connection is cut: a line that
// needed a statement would now fail the run.
TEST(KnownBarcodesStatementTest, KnownAndAlreadyAddedBarcodesRunNoStatement) {
    struct Case {
        const char* name;
        std::vector<std::string> list;
        int cutAtLine; // the connection is cut when the run has read this line
        int added;
    } cases[] = {
        {"known as either barcode",
         {product("8690000000100", "KNOWN"), product("8690000000999", "KNOWN AS BARKOD2"), "",
          product("8690000000100", "KNOWN AGAIN")},
         1,
         0},
        {"added earlier in the same list",
         {product("8691000000001", "NEW"), product("8691000000001", "NEW AGAIN"), product("8690000000100", "KNOWN")},
         2,
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string path = dir.file("eczane.fdb");
        const std::string listPath = dir.file("KAMUSTOK.TXT");
        test::createDatabase(path);
        // A connection separate from the tool's: it carries out the cut and must still work
        // afterwards to count the cards.
        Sql other(path);
        other.exec("INSERT INTO STOKGRUP (KAYNO, ADI) VALUES (10, 'MAMA')");
        other.exec("INSERT INTO STOK (SKOD, BARKOD1, BARKOD2) VALUES (100, '8690000000100', '8690000000999')");
        other.exec("SET GENERATOR SKOD TO 500");
        test::writeList(listPath, c.list);

        Session session(test::client(), {path, ""});
        session.open();
        // The query runs in the session's own transaction, so CURRENT_CONNECTION gives the number
        // of the tool's connection and not that of the helper.
        Statement self(session.transaction());
        self.setSql("SELECT CURRENT_CONNECTION FROM RDB$DATABASE");
        self.execute();
        ASSERT_TRUE(self.fetch());
        const std::string attachment = self.asText(0);
        self.close();

        test::RecordingHost host;
        test::RecordingMessageBox box;
        // Deleting a connection's row from MON$ATTACHMENTS makes Firebird end that connection.
        host.onLine = [&](int line) {
            if (line == c.cutAtLine) other.exec("DELETE FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID = " + attachment);
        };
        // Reading the barcodes first is not switched on here, so the test depends on it being the
        // default.
        ImportRun importRun(session, host, box, RegionalSettings{}, 2026);
        importRun.setListPath(listPath);
        // The product added is committed before the next line, so the cut
        // loses nothing of it.
        importRun.setBatchAge(std::chrono::milliseconds(0));
        // Completion is the proof: a lookup on the cut connection would throw out of run().
        EXPECT_EQ(importRun.run(session.firstGroupKey()), ImportRun::Outcome::Completed);
        EXPECT_EQ(importRun.count(), c.added);
        // The 1 is card 100 from the setup. In the second case the total of 2 also shows that the
        // new card was committed before the cut.
        EXPECT_EQ(other.count("SELECT COUNT(*) FROM STOK"), 1 + c.added);
    }
}

} // namespace
} // namespace tesvira
