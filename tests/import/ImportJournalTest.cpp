// The import run's journal and counts against the database it changed: one
// row per data line with its outcome, the stopping row of a run that ends
// early, a journal that cannot be written, and a dry run's prediction.
#include "dbaccess/Cp1254.h"
#include "dbaccess/Error.h"
#include "import/FieldConversions.h"
#include "import/ImportRun.h"
#include "import/StopRequest.h"
#include "platform/SystemKind.h"

#include "support/FirebirdTools.h"
#include "support/JournalReader.h"
#include "support/RecordingHost.h"
#include "support/RecordingMessageBox.h"
#include "support/Sql.h"
#include "support/StockListWriter.h"
#include "support/TempDir.h"
#include "support/TestDatabase.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/mount.h>
#endif

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>

namespace tesvira {
namespace {

namespace fs = std::filesystem;
using test::listLine;
using test::RecordingHost;
using test::RecordingMessageBox;
using test::Sql;
using test::TempDir;
using Rows = std::vector<std::vector<std::string>>;

constexpr int kYear = 2026;
const std::string kKnown1 = "8690000000100"; // BARKOD1 of card 100
const std::string kKnown2 = "8690000000999"; // BARKOD2 of card 100
const std::vector<std::string> kHeader = {"satır",     "barkod",       "ürün adı", "sonuç",
                                          "stok kodu", "fiyat tarihi", "fiyat",    "mesaj"};
enum Column { kLine, kBarcode, kName, kOutcome, kCode, kPriceDate, kPrice, kMessage };

class ImportJournalTest : public ::testing::Test {
protected:
    void SetUp() override {
        test::createDatabase(path);
        Sql setup(path);
        setup.exec("INSERT INTO STOKGRUP (KAYNO, ADI) VALUES (20, 'ILAC')");
        setup.exec("INSERT INTO STOK (SKOD, BARKOD1, BARKOD2, STOKADI) VALUES (100, '" + kKnown1 + "', '" + kKnown2 +
                   "', 'VAR')");
        setup.exec("SET GENERATOR SKOD TO 500");
    }
    void TearDown() override { clearStopRequest(); }

    // Runs into the first group; the counts and the journal's path are kept
    // however the run ends.
    ImportRun::Outcome run(Session& session) {
        ImportRun importRun(session, host, messages, RegionalSettings{}, kYear);
        importRun.setListPath(listPath);
        const auto keep = [&] {
            summary = importRun.summary();
            journalPath = importRun.journalPath();
        };
        try {
            const ImportRun::Outcome outcome = importRun.run(session.firstGroupKey());
            keep();
            return outcome;
        } catch (...) {
            keep();
            throw;
        }
    }
    ImportRun::Outcome run() {
        Session session(test::client(), {path, ""});
        session.open();
        return run(session);
    }

    // The journal's data rows, after checking its form and header.
    Rows journalRows() {
        EXPECT_EQ(test::journalsIn(dir.file("Raporlar")), std::vector<std::string>{journalPath});
        const test::JournalFile journal = test::readJournal(journalPath);
        EXPECT_TRUE(journal.byteOrderMark);
        EXPECT_TRUE(journal.rowsEndWithCrLf);
        if (journal.rows.empty()) return {};
        EXPECT_EQ(journal.rows.front(), kHeader);
        for (const auto& row : journal.rows) EXPECT_EQ(row.size(), kHeader.size());
        return Rows(journal.rows.begin() + 1, journal.rows.end());
    }

    TempDir dir;
    std::string path = dir.file("eczane.fdb");
    std::string listPath = dir.file("KAMUSTOK.TXT");
    RecordingMessageBox messages;
    RecordingHost host;
    RunSummary summary;
    std::string journalPath;
};

// The day count of a dd.mm.yyyy date, as the database gives a DATE as text.
std::string oleDays(const std::string& ddmmyyyy) {
    int day = 0, month = 0, year = 0;
    if (std::sscanf(ddmmyyyy.c_str(), "%2d.%2d.%4d", &day, &month, &year) != 3) return "not a date: " + ddmmyyyy;
    return std::to_string(oleDayCount(year, month, day));
}

// A list with every outcome; each row of the journal is checked against what
// the database holds, and every card the run added has its row.
TEST_F(ImportJournalTest, EveryOutcomesRowAgreesWithTheDatabase) {
    {
        Sql setup(path);
        setup.exec(cp1254FromUtf8("CREATE EXCEPTION E_SISE 'Şişe kırık: ğüşıöç İĞÜŞÖÇ'"));
        setup.exec(
            "CREATE TRIGGER T_STOK_SISE FOR STOK BEFORE INSERT AS BEGIN "
            "IF (NEW.STOKADI = 'KIRIK') THEN EXCEPTION E_SISE; END");
    }
    const std::string quotedName = cp1254FromUtf8("ŞURUP; \"ÇOCUK\" İÇİN");
    test::writeList(listPath, {
                                  listLine("8691000000001", quotedName, "25", "8", "01.02.2008", "12,50"),
                                  listLine(kKnown1, "KNOWN", "25", "8", "01.02.2008", "10"),
                                  "",
                                  listLine("8691000000002", "KIRIK", "25", "8", "01.02.2008", "10"),
                                  listLine("8691000000003", "PAHALI", "25", "8", "15.03.2024", "5000000"),
                                  listLine("8691000000004", cp1254FromUtf8("FİYATSIZ"), "25", "8", "01.02.2008", "0"),
                                  listLine("8691000000001", "AGAIN", "25", "8", "01.02.2008", "10"),
                                  listLine(kKnown2, "ONLY AS BARKOD2", "25", "8", "01.02.2008", "10"),
                                  "86910000000059" + listLine("", "UZUN", "25", "8", "01.02.2008", "10").substr(14),
                              });
    EXPECT_EQ(run(), ImportRun::Outcome::Completed);

    const Rows rows = journalRows();
    ASSERT_EQ(rows.size(), 9u);
    const Rows expected = {
        {"3", "8691000000001", "ŞURUP; \"ÇOCUK\" İÇİN", "EKLENDİ", "501", "01.02.2008", "12,5", ""},
        {"4", kKnown1, "KNOWN", "MEVCUT", "", "", "", ""},
        {"5", "", "", "BARKOD YOK", "", "", "", ""},
        {"6", "8691000000002", "KIRIK", "KART KAYDEDİLEMEDİ", "", "", "", rows[3][kMessage]},
        {"7", "8691000000003", "PAHALI", "FİYAT KAYDEDİLEMEDİ", "503", "15.03.2024", "5000000", rows[4][kMessage]},
        {"8", "8691000000004", "FİYATSIZ", "FİYATSIZ EKLENDİ", "504", "", "", ""},
        {"9", "8691000000001", "AGAIN", "MEVCUT", "", "", "", ""},
        {"10", kKnown2, "ONLY AS BARKOD2", "MEVCUT", "", "", "", ""},
        {"11", "8691000000005", "UZUN", "BARKOD UZUN", "", "", "",
         "Barkod 13 sütuna sığmıyor (14. sütun boş değil, barkodun ilk 13 sütunu gösteriliyor); satır kaydedilmedi"},
    };
    EXPECT_EQ(rows, expected);
    // The failures' texts are the database's, in Unicode, as their boxes
    // showed them.
    EXPECT_NE(rows[3][kMessage].find("Şişe kırık: ğüşıöç İĞÜŞÖÇ"), std::string::npos) << rows[3][kMessage];
    EXPECT_NE(rows[4][kMessage].find("CK_STOKFIYAT_FIYAT"), std::string::npos) << rows[4][kMessage];
    ASSERT_EQ(messages.messages.size(), 4u);
    EXPECT_EQ(messages.messages[0].text, "Stok Kartı Kaydedilemedi\r" + rows[3][kMessage]);
    EXPECT_EQ(messages.messages[1].text, "Stok Fiyatı Kaydedilemedi\r" + rows[4][kMessage]);
    EXPECT_EQ(messages.messages[2].text, "Barkodu 13 Sütuna Sığmayan 1 Satır Kaydedilmedi\rSatır Numaraları: 11");
    EXPECT_EQ(messages.messages[3].text, "Güncelleme İşlemi Tamamlandı\rEklenen Ürün Adedi : 3");

    EXPECT_EQ(summary.added, 3);
    EXPECT_EQ(summary.known, 3);
    EXPECT_EQ(summary.blank, 1);
    EXPECT_EQ(summary.cardFailed, 1);
    EXPECT_EQ(summary.priceFailed, 1);
    EXPECT_EQ(summary.withoutPrice, 1);
    EXPECT_EQ(summary.barcodeTooLong, 1);
    EXPECT_EQ(summary.lines, 9);

    Sql sql(path);
    long cardsWithRows = 0;
    for (const auto& row : rows) {
        SCOPED_TRACE("line " + row[kLine]);
        const std::string& outcome = row[kOutcome];
        if (row[kCode].empty()) {
            if (outcome == "KART KAYDEDİLEMEDİ") {
                EXPECT_EQ(sql.count("SELECT COUNT(*) FROM STOK WHERE BARKOD1 = '" + row[kBarcode] + "'"), 0);
            }
            continue;
        }
        ++cardsWithRows;
        EXPECT_EQ(sql.rows("SELECT BARKOD1, CAST(STOKADI AS VARCHAR(50) CHARACTER SET OCTETS), STOKGRUP FROM STOK "
                           "WHERE SKOD = " +
                           row[kCode]),
                  (Rows{{row[kBarcode], cp1254FromUtf8(row[kName]), "20"}}));
        const Rows prices = sql.rows("SELECT TARIH, YENIFIYAT FROM STOKFIYAT WHERE SKOD = " + row[kCode]);
        if (outcome == "EKLENDİ") {
            ASSERT_EQ(prices.size(), 1u);
            EXPECT_EQ(prices[0][0], oleDays(row[kPriceDate]));
            std::string price = prices[0][1];
            std::replace(price.begin(), price.end(), '.', ',');
            EXPECT_EQ(price, row[kPrice]);
        } else {
            EXPECT_EQ(prices, Rows{}) << outcome;
        }
    }
    EXPECT_EQ(sql.count("SELECT COUNT(*) FROM STOK WHERE SKOD <> 100"), cardsWithRows);
}

// A run that ends early leaves as its last row the line it stopped on.
struct StopCase {
    const char* name;
    // Arranges the stop while the run is at data line 2 of 3.
    std::function<void(Sql& other, const std::string& toolsAttachment)> atLine2;
    // The stopping row: its line number, barcode, code, price date, price,
    // and what its message starts with.
    std::vector<std::string> stopRow;
    bool raises;
};

void PrintTo(const StopCase& c, std::ostream* out) { *out << c.name; }

class ImportJournalStopTest : public ImportJournalTest, public ::testing::WithParamInterface<StopCase> {};

TEST_P(ImportJournalStopTest, LastRowTellsWhereAndWhyTheRunStopped) {
    {
        // A commit that fails: the price of 777 is refused when its
        // batch commits, and the batch goes as a whole.
        Sql setup(path);
        setup.exec("CREATE EXCEPTION E_COMMIT 'commit refused'");
        setup.exec(
            "CREATE TRIGGER T_COMMIT ON TRANSACTION COMMIT AS BEGIN "
            "IF (EXISTS (SELECT 1 FROM STOKFIYAT WHERE YENIFIYAT = 777)) THEN EXCEPTION E_COMMIT; END");
    }
    test::writeList(listPath, {listLine("8691000000001", "A", "25", "8", "01.02.2008", "10"),
                               listLine("8691000000002", "B", "25", "8", "01.02.2008",
                                        GetParam().name == std::string("BatchsCommitFails") ? "777" : "10"),
                               listLine("8691000000003", "C", "25", "8", "01.02.2008", "10")});
    Session session(test::client(), {path, ""});
    session.open();
    Sql other(path);
    const std::string attachment = [&] {
        Statement self(session.transaction());
        self.setSql("SELECT CURRENT_CONNECTION FROM RDB$DATABASE");
        self.execute();
        self.fetch();
        return self.asText(0);
    }();
    host.onLine = [&](int line) {
        if (line == 2) GetParam().atLine2(other, attachment);
    };
    std::string raised;
    try {
        run(session);
    } catch (const Error& error) {
        raised = error.what();
    }
    EXPECT_EQ(!raised.empty(), GetParam().raises) << raised;

    Rows rows = journalRows();
    ASSERT_FALSE(rows.empty());
    std::vector<std::string> last = rows.back();
    rows.pop_back();
    EXPECT_EQ(last[kOutcome], "DURDU");
    const std::vector<std::string>& expected = GetParam().stopRow;
    EXPECT_EQ((std::vector<std::string>{last[kLine], last[kBarcode], last[kCode], last[kPriceDate], last[kPrice]}),
              (std::vector<std::string>(expected.begin(), expected.end() - 1)));
    EXPECT_EQ(last[kMessage].rfind(expected.back(), 0), 0u) << last[kMessage];
    if (GetParam().raises) {
        EXPECT_EQ(last[kMessage], raised);
    }

    // The rows before it agree with the database: only whole lines.
    for (const auto& row : rows) EXPECT_EQ(row[kOutcome], "EKLENDİ");
    Sql sql(path);
    const long cards = sql.count("SELECT COUNT(*) FROM STOK WHERE SKOD <> 100");
    EXPECT_EQ(cards, static_cast<long>(rows.size()) + (last[kCode].empty() ? 0 : 1));
    // The count is of committed cards only.
    EXPECT_EQ(summary.added, cards);
}

INSTANTIATE_TEST_SUITE_P(Cases, ImportJournalStopTest,
                         ::testing::Values(
                             // The database administrator cuts the tool's connection: the lookup
                             // of line 2 fails, and the batch of line 1 is lost; the row names
                             // the batch's first line.
                             StopCase{"LookupFails",
                                      [](Sql& other, const std::string& attachment) {
                                          other.exec("DELETE FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID = " +
                                                     attachment);
                                      },
                                      {"3", "8691000000001", "", "", "", ""},
                                      true},
                             // The batch's commit at the list's end fails: it leaves nothing of
                             // the three lines, and the row names the first, without a code.
                             StopCase{"BatchsCommitFails",
                                      [](Sql&, const std::string&) {},
                                      {"3", "8691000000001", "", "", "", "exception"},
                                      true},
                             // A stop request: line 2 is finished, the row names line 3, which
                             // was not read.
                             StopCase{"StopRequested",
                                      [](Sql&, const std::string&) { requestStop(); },
                                      {"5", "", "", "", "", "Durdurma isteği"},
                                      false}
#ifndef _WIN32 // Windows' stop events are the console's (platform_windows_tests)
                             ,
                             StopCase{"Sigterm",
                                      [](Sql&, const std::string&) {
                                          installStopSignalHandlers();
                                          std::raise(SIGTERM);
                                      },
                                      {"5", "", "", "", "", "Durdurma isteği (SIGTERM)"},
                                      false}
#endif
                             ),
                         [](const auto& info) { return std::string(info.param.name); });

// The stop deadline ends the program while a batch waits uncommitted (here
// called at line 4, as the deadline's thread would): its row names the
// batch's first line, from which on the lines may or may not be in the
// database, its counts are those committed, and no row of the batch is
// written. With no batch open it names the line in progress.
TEST_F(ImportJournalTest, DeadlineRowNamesTheFirstLineOfTheUncommittedBatch) {
    struct Case {
        const char* name;
        int batchAgeMs;
        std::vector<std::string> row; // line, barcode, outcome
        const char* message;
        std::int64_t added;
    } cases[] = {
        {"batch open",
         600000,
         {"3", "8691000000001", "DURDU"},
         "Durdurma isteği; sunucu yanıt vermedi, program beklemeden bitirildi: bu satırdan itibaren kaydedilmiş de "
         "olabilir, kaydedilmemiş de",
         0},
        {"each product committed",
         0,
         {"6", "8691000000004", "DURDU"},
         "Durdurma isteği; sunucu yanıt vermedi, program beklemeden bitirildi: bu satır kaydedilmiş de olabilir, "
         "kaydedilmemiş de",
         3},
    };
    test::writeList(listPath, test::newProducts(5));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(dir.file("Raporlar"));
        test::createDatabase(path);
        Sql(path).exec("INSERT INTO STOKGRUP (KAYNO, ADI) VALUES (20, 'ILAC')");
        Session session(test::client(), {path, ""});
        session.open();
        ImportRun importRun(session, host, messages, RegionalSettings{}, kYear);
        importRun.setListPath(listPath);
        importRun.setBatchAge(std::chrono::milliseconds(c.batchAgeMs));
        std::optional<ImportRun::DeadlineEnd> end;
        host.lines = 0;
        host.onLine = [&](int line) {
            if (line == 4) end = importRun.endAtDeadline();
        };
        importRun.run(session.firstGroupKey());
        ASSERT_TRUE(end.has_value());
        EXPECT_EQ(end->summary.added, c.added);
        journalPath = end->journalPath;
        const Rows rows = journalRows();
        ASSERT_EQ(rows.size(), static_cast<std::size_t>(c.added) + 1);
        EXPECT_EQ((std::vector<std::string>{rows.back()[kLine], rows.back()[kBarcode], rows.back()[kOutcome]}), c.row);
        EXPECT_EQ(rows.back()[kMessage], c.message);
    }
}

// After the last line, the stopping row names the line after it.
TEST_F(ImportJournalTest, StopRequestedAtTheLastLineNamesTheLineAfterIt) {
    test::writeList(listPath, test::newProducts(2));
    host.onLine = [](int line) {
        if (line == 2) requestStop();
    };
    EXPECT_EQ(run(), ImportRun::Outcome::Stopped);
    const Rows rows = journalRows();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[2], (std::vector<std::string>{"5", "", "", "DURDU", "", "", "", "Durdurma isteği"}));
}

// A journal that cannot be written changes nothing in the import: every card
// is added, and one "Dikkat" message naming the file and the reason comes
// just before the final one. The run names no journal then, not even one
// that failed half way.
struct UnwritableCase {
    const char* name;
    int products;
    // Makes the journal folder unwritable; false when this machine cannot.
    std::function<bool(const std::string& folder)> arrange;
    bool fileCreated;
};

class UnwritableJournalTest : public ImportJournalTest, public ::testing::WithParamInterface<UnwritableCase> {
protected:
    void TearDown() override {
#ifndef _WIN32
        if (mounted) ::umount2(dir.file("Raporlar").c_str(), MNT_DETACH);
#endif
        ImportJournalTest::TearDown();
    }
    bool mounted = false;
};

TEST_P(UnwritableJournalTest, ImportGoesOnAndOneMessageComesBeforeTheFinalOne) {
    const std::string folder = dir.file("Raporlar");
    if (!GetParam().arrange(folder)) GTEST_SKIP() << "cannot mount a small tmpfs here (" << std::strerror(errno) << ")";
    mounted = fs::is_directory(folder);
    const int products = GetParam().products;
    test::writeList(listPath, test::newProducts(products));

    EXPECT_EQ(run(), ImportRun::Outcome::Completed);
    ASSERT_EQ(messages.messages.size(), 2u);
    EXPECT_EQ(messages.messages[0].title, "Dikkat");
    const std::string prefix =
        "Rapor Dosyası Yazılamadı\r" + folder + (platform::kIsWindows ? "\\" : "/") + "KAMUSTOK-";
    EXPECT_EQ(messages.messages[0].text.rfind(prefix, 0), 0u) << messages.messages[0].text;
    const std::size_t reason = messages.messages[0].text.find(".csv\r");
    ASSERT_NE(reason, std::string::npos) << messages.messages[0].text;
    EXPECT_GT(messages.messages[0].text.size(), reason + 5) << "no reason given";
    EXPECT_EQ(messages.messages[1].title, "Bilgi");
    EXPECT_EQ(messages.messages[1].text,
              "Güncelleme İşlemi Tamamlandı\rEklenen Ürün Adedi : " + std::to_string(products));
    EXPECT_TRUE(host.closed);
    // A file that holds only part of the run is not named as its journal.
    EXPECT_EQ(journalPath, "");
    if (GetParam().fileCreated) {
        EXPECT_EQ(test::journalsIn(folder).size(), 1u);
    }

    Sql sql(path);
    EXPECT_EQ(sql.count("SELECT COUNT(*) FROM STOK WHERE SKOD <> 100"), products);
    EXPECT_EQ(sql.count("SELECT COUNT(*) FROM STOKFIYAT"), products);
}

INSTANTIATE_TEST_SUITE_P(Cases, UnwritableJournalTest,
                         ::testing::Values(
                             // As root, file modes stop no write: a file where the folder should be.
                             UnwritableCase{"FileWhereTheFolderShouldBe", 3,
                                            [](const std::string& folder) {
                                                std::ofstream(folder) << "not a folder";
                                                return true;
                                            },
                                            false}
#ifndef _WIN32 // a small tmpfs of its own
                             ,
                             // The disk fills up midway.
                             UnwritableCase{"DiskFullMidway", 150,
                                            [](const std::string& folder) {
                                                fs::create_directory(folder);
                                                if (::mount("tmpfs", folder.c_str(), "tmpfs", 0, "size=4k") == 0)
                                                    return true;
                                                fs::remove(folder);
                                                return false;
                                            },
                                            true}
#endif
                             ),
                         [](const auto& info) { return std::string(info.param.name); });

// A dry run changes nothing, not even on a database that cannot be written,
// and counts exactly what the real run then does.
TEST_F(ImportJournalTest, DryRunChangesNothingAndPredictsTheRealRun) {
    test::writeList(listPath, {
                                  listLine("8691000000001", "NEW", "25", "8", "01.02.2008", "10"),
                                  listLine(kKnown1, "KNOWN", "25", "8", "01.02.2008", "10"),
                                  "",
                                  listLine("8691000000002", "NO PRICE", "25", "8", "01.02.2008", "0"),
                                  listLine("8691000000003", "BAD DATE", "25", "8", "31.02.2008", "10"),
                                  listLine("8691000000001", "TWICE", "25", "8", "01.02.2008", "10"),
                                  listLine(kKnown2, "KNOWN AS BARKOD2", "25", "8", "01.02.2008", "10"),
                                  listLine("8691000000004", "NEW", "25", "8", "01.02.2008", "10"),
                                  "86910000000059" + listLine("", "UZUN", "25", "8", "01.02.2008", "10").substr(14),
                              });
    test::runGfix(path, {"-mode", "read_only"});
    RunSummary predicted;
    {
        Session session(test::client(), {path, "", AccessMode::ReadOnly});
        session.open();
        ImportRun dryRun(session, host, messages, RegionalSettings{}, kYear);
        dryRun.setListPath(listPath);
        dryRun.setDryRun(true);
        EXPECT_EQ(dryRun.run(session.firstGroupKey()), ImportRun::Outcome::Completed);
        predicted = dryRun.summary();
        EXPECT_EQ(dryRun.journalPath(), "");
    }
    EXPECT_TRUE(messages.messages.empty());
    EXPECT_FALSE(host.closed);
    EXPECT_FALSE(fs::exists(dir.file("Raporlar")));
    test::runGfix(path, {"-mode", "read_write"});
    EXPECT_EQ(Sql(path).value("SELECT GEN_ID(SKOD, 0) FROM RDB$DATABASE"), "500");

    EXPECT_EQ(run(), ImportRun::Outcome::Completed);
    EXPECT_EQ(predicted.added, 4);
    EXPECT_EQ(predicted.withoutPrice, 2);
    EXPECT_EQ(predicted.barcodeTooLong, 1);
    for (const auto& [what, dry, real] :
         {std::tuple{"added", predicted.added, summary.added}, std::tuple{"known", predicted.known, summary.known},
          std::tuple{"blank", predicted.blank, summary.blank},
          std::tuple{"without price", predicted.withoutPrice, summary.withoutPrice},
          std::tuple{"barcode too long", predicted.barcodeTooLong, summary.barcodeTooLong},
          std::tuple{"lines", predicted.lines, summary.lines}}) {
        EXPECT_EQ(dry, real) << what;
    }
}

} // namespace
} // namespace tesvira
