// The import run end to end: a list file, a pharmacy database on the embedded
// engine, and a host that records what the window would show.
#include "dbaccess/Cp1254.h"
#include "dbaccess/Error.h"
#include "dbaccess/ImportGuard.h"
#include "import/ImportRun.h"
#include "import/StopRequest.h"
#include "platform/SystemKind.h"

#include "support/RecordingHost.h"
#include "support/RecordingMessageBox.h"
#include "support/Sql.h"
#include "support/StockListWriter.h"
#include "support/TempDir.h"
#include "support/TestDatabase.h"

#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>

namespace tesvira {
namespace {

using test::listLine;
using test::RecordingHost;
using test::RecordingMessageBox;
using test::Sql;
using test::TempDir;
using Rows = std::vector<std::vector<std::string>>;

constexpr int kYear = 2026;
const std::string kKnown1 = "8690000000100"; // BARKOD1 of card 100
const std::string kKnown2 = "8690000000999"; // BARKOD2 of card 100
// The data attachment another copy's guard names where the test has no such
// connection: these leases never go stale, so it ends nothing.
constexpr std::int64_t kStandInDataAttachment = 999999;

// The tool as the window starts it on a database: connected, the groups read
// and the first one chosen; messages and the host recorded.
struct StartedTool {
    explicit StartedTool(const std::string& databasePath) : session(test::client(), {databasePath, ""}) {
        session.open();
    }
    ImportRun::Outcome run(const std::string& listPath) {
        ImportRun importRun(session, host, box, RegionalSettings{}, kYear);
        importRun.setListPath(listPath);
        return importRun.run(session.firstGroupKey());
    }

    Session session;
    RecordingMessageBox box;
    RecordingHost host;
};

class ImportRunTest : public ::testing::Test {
public:
    void SetUp() override {
        test::createDatabase(path);
        Sql setup(path);
        setup.exec("INSERT INTO STOKGRUP (KAYNO, ADI) VALUES (10, 'MAMA')");
        setup.exec("INSERT INTO STOKGRUP (KAYNO, ADI) VALUES (20, 'ILAC')");
        setup.exec("INSERT INTO STOK (SKOD, BARKOD1, BARKOD2, STOKADI) VALUES (100, '" + kKnown1 + "', '" + kKnown2 +
                   "', 'VAR')");
        setup.exec("SET GENERATOR SKOD TO 500");
        startUp();
    }

    // What the window does at start: connect, read the groups, preset the
    // chooser to the first one.
    void startUp() {
        session.open();
        chosen = session.firstGroupKey();
    }

    ImportRun::Outcome run(RegionalSettings settings = {}) {
        ImportRun importRun(session, host, messages, settings, kYear);
        importRun.setListFolder(dir.path().string());
        const ImportRun::Outcome outcome = importRun.run(chosen);
        summary = importRun.summary();
        return outcome;
    }

    void writeList(const std::vector<std::string>& lines) { test::writeList(listPath, lines); }

    std::vector<std::string> titles() const {
        std::vector<std::string> result;
        for (const auto& m : messages.messages) result.push_back(m.title);
        return result;
    }
    std::string finalMessage(int count) const {
        return "Güncelleme İşlemi Tamamlandı\rEklenen Ürün Adedi : " + std::to_string(count);
    }
    Rows cards(Sql& sql) {
        return sql.rows("SELECT SKOD, BARKOD1, STOKGRUP FROM STOK WHERE SKOD <> 100 ORDER BY SKOD");
    }
    std::string transactionNumber() {
        Statement current(transaction);
        current.setSql("SELECT CURRENT_TRANSACTION FROM RDB$DATABASE");
        current.execute();
        current.fetch();
        return current.asText(0);
    }

    TempDir dir;
    std::string path = dir.file("eczane.fdb");
    std::string listPath = dir.file("KAMUSTOK.TXT");
    Session session{test::client(), {path, ""}};
    Transaction& transaction = session.transaction();
    Catalogue& catalogue = session.catalogue();
    RecordingMessageBox messages;
    RecordingHost host;
    std::optional<std::int32_t> chosen; // the chooser's value
    RunSummary summary;                 // of the last run
};

TEST_F(ImportRunTest, ListWithOnlyItsHeaderCompletesWithCountZeroAndClosesTheWindow) {
    writeList({});
    EXPECT_EQ(run(), ImportRun::Outcome::Completed);
    EXPECT_EQ(host.statuses, (std::vector<std::string>{"İşlem Yapılıyor, Lütfen Bekleyiniz", "İşlem Tamamlandı"}));
    ASSERT_EQ(messages.messages.size(), 1u);
    EXPECT_EQ(messages.messages[0].text, finalMessage(0));
    EXPECT_EQ(messages.messages[0].title, "Bilgi");
    EXPECT_TRUE(host.closed);
}

TEST_F(ImportRunTest, KnownProductsAndBlankBarcodesAreSkippedWithoutAnyCommit) {
    writeList({listLine(kKnown1, "A", "25", "8", "01.02.2008", "10"),
               listLine(kKnown2, "ONLY AS BARKOD2", "25", "8", "01.02.2008", "10"), "",
               listLine("", "NO BARCODE", "25", "8", "01.02.2008", "10")});
    const std::string before = transactionNumber();
    EXPECT_EQ(run(), ImportRun::Outcome::Completed);
    EXPECT_EQ(transactionNumber(), before); // a commit retaining would have begun a new one
    EXPECT_EQ(messages.messages.back().text, finalMessage(0));
    Sql other(path);
    EXPECT_EQ(other.count("SELECT COUNT(*) FROM STOK"), 1);
    EXPECT_EQ(other.value("SELECT GEN_ID(SKOD, 0) FROM RDB$DATABASE"), "500");
}

TEST_F(ImportRunTest, NewProductsBecomeCardsWithPricesInTheChosenGroup) {
    const std::string name = cp1254FromUtf8("ŞURUP İÇİN ÖLÇEK ğ");
    writeList({listLine("8691111111111", name, "25,5", "8", "01.02.2008", "12,50"),
               listLine(kKnown1, "KNOWN", "25", "8", "01.02.2008", "10"),
               listLine("8692222222222", "KREM", "30", "18", "15/03/2024", "99.9")});
    chosen = 10; // MAMA, not the first group
    EXPECT_EQ(run(), ImportRun::Outcome::Completed);
    EXPECT_EQ(messages.messages.back().text, finalMessage(2));

    Sql other(path);
    EXPECT_EQ(other.rows("SELECT SKOD, BARKOD1, STOKGRUP, RECTIP, HESTIP, MIADTAKIP, KDVOR, KAROR, SATIS "
                         "FROM STOK WHERE SKOD <> 100 ORDER BY SKOD"),
              (Rows{{"501", "8691111111111", "10", "0", "0", "1", "8", "25.5", "2"},
                    {"502", "8692222222222", "10", "0", "0", "1", "18", "30", "2"}}));
    EXPECT_EQ(other.value("SELECT CAST(STOKADI AS VARCHAR(50) CHARACTER SET OCTETS) FROM STOK WHERE SKOD = 501"), name);
    EXPECT_EQ(other.rows("SELECT SKOD, TARIH, ESKIFIYAT, YENIFIYAT, ARTIS FROM STOKFIYAT ORDER BY SKOD"),
              (Rows{{"501", "39479", "0", "12.5", "0"}, {"502", "45366", "0", "99.9", "0"}}));
}

TEST_F(ImportRunTest, SameNewBarcodeTwiceInOneListIsAddedOnce) {
    writeList({listLine("8691111111111", "FIRST", "25", "8", "01.02.2008", "10"),
               listLine("8691111111111", "AGAIN", "25", "8", "01.02.2008", "10")});
    run();
    EXPECT_EQ(messages.messages.back().text, finalMessage(1));
    Sql other(path);
    EXPECT_EQ(other.count("SELECT COUNT(*) FROM STOK WHERE BARKOD1 = '8691111111111'"), 1);
}

TEST_F(ImportRunTest, CardWithoutUsablePriceOrDateIsAddedAndCountedWithoutPrice) {
    writeList({listLine("8691000000001", "ZERO PRICE", "25", "8", "01.02.2008", "0"),
               listLine("8691000000002", "BAD DATE", "25", "8", "31.02.2008", "10"),
               listLine("8691000000003", "NO DATE", "25", "8", "", "10"),
               listLine("8691000000004", "YEAR 8", "25", "8", "1.2.008", "10")});
    run();
    EXPECT_EQ(messages.messages.back().text, finalMessage(4));
    Sql other(path);
    EXPECT_EQ(other.count("SELECT COUNT(*) FROM STOK"), 5);
    EXPECT_EQ(other.count("SELECT COUNT(*) FROM STOKFIYAT"), 0);
}

TEST_F(ImportRunTest, FailedInsertIsReportedNotCountedAndTheRunGoesOn) {
    Sql(path).exec("ALTER TABLE STOK ADD CONSTRAINT CK_STOK_ADI CHECK (STOKADI <> 'BOZUK')");
    writeList({listLine("8691000000001", "BOZUK", "25", "8", "01.02.2008", "10"),
               listLine("8691000000002", "SAGLAM", "25", "8", "01.02.2008", "10")});
    run();
    ASSERT_EQ(messages.messages.size(), 2u);
    EXPECT_EQ(messages.messages[0].title, "Dikkat");
    EXPECT_EQ(messages.messages[0].text.rfind("Stok Kartı Kaydedilemedi\r", 0), 0u);
    EXPECT_NE(messages.messages[0].text.find("CK_STOK_ADI"), std::string::npos);
    EXPECT_EQ(messages.messages[1].text, finalMessage(1));
    Sql other(path);
    // The failed line drew code 501 and left it unused.
    EXPECT_EQ(cards(other), (Rows{{"502", "8691000000002", "20"}}));
    EXPECT_EQ(other.count("SELECT COUNT(*) FROM STOKFIYAT WHERE SKOD = 502"), 1);
}

// The message shows the database's own text, Turkish letters and all.
TEST_F(ImportRunTest, RefusedCardsMessageShowsTheDatabasesTurkishTextUnchanged) {
    Sql setup(path);
    setup.exec(cp1254FromUtf8("CREATE EXCEPTION E_SISE 'Şişe kırık: ğüşıöç İĞÜŞÖÇ'"));
    setup.exec(
        "CREATE TRIGGER T_STOK_SISE FOR STOK BEFORE INSERT AS BEGIN "
        "IF (NEW.STOKADI = 'KIRIK') THEN EXCEPTION E_SISE; END");
    writeList({listLine("8691000000001", "KIRIK", "25", "8", "01.02.2008", "10")});
    run();
    EXPECT_EQ(titles(), (std::vector<std::string>{"Dikkat", "Bilgi"}));
    const std::string& text = messages.messages[0].text;
    EXPECT_EQ(text.rfind("Stok Kartı Kaydedilemedi\r", 0), 0u) << text;
    EXPECT_NE(text.find("Şişe kırık: ğüşıöç İĞÜŞÖÇ"), std::string::npos) << text;
}

// A refused write is rolled back retaining before its message shows, so the
// transaction is clean while the user reads it: the transaction the insert ran
// in (noted by a trigger in a session variable, which no rollback undoes) has
// ended by then.
TEST_F(ImportRunTest, RefusedWriteIsRolledBackBeforeItsMessageShows) {
    Sql setup(path);
    setup.exec("CREATE EXCEPTION E_BOZUK 'bozuk'");
    setup.exec(
        "CREATE TRIGGER T_STOK_TX FOR STOK BEFORE INSERT AS DECLARE VARIABLE SET_ INTEGER; BEGIN "
        "SET_ = RDB$SET_CONTEXT('USER_SESSION', 'INSERT_TX', CURRENT_TRANSACTION); "
        "IF (NEW.STOKADI = 'BOZUK') THEN EXCEPTION E_BOZUK; END");
    writeList({listLine("8691000000001", "BOZUK", "25", "8", "01.02.2008", "10")});
    Rows whileShown;
    messages.whileShown = [&] {
        if (!whileShown.empty()) return;
        Statement probe(transaction);
        probe.setSql("SELECT RDB$GET_CONTEXT('USER_SESSION', 'INSERT_TX'), CURRENT_TRANSACTION FROM RDB$DATABASE");
        probe.execute();
        ASSERT_TRUE(probe.fetch());
        whileShown.push_back({probe.asText(0), probe.asText(1)});
    };
    run();
    ASSERT_EQ(messages.messages.at(0).text.rfind("Stok Kartı Kaydedilemedi\r", 0), 0u);
    ASSERT_EQ(whileShown.size(), 1u);
    EXPECT_FALSE(whileShown[0][0].empty());
    EXPECT_NE(whileShown[0][0], whileShown[0][1]) << "the insert's transaction was still open under its message";
}

TEST_F(ImportRunTest, FailedPriceCallIsReportedAndTheCardStaysAndCounts) {
    writeList({listLine("8691000000001", "TOO DEAR", "25", "8", "01.02.2008", "5000000"),
               listLine("8691000000002", "FINE", "25", "8", "01.02.2008", "10")});
    run();
    EXPECT_EQ(titles(), (std::vector<std::string>{"Dikkat", "Bilgi"}));
    EXPECT_EQ(messages.messages[0].text.rfind("Stok Fiyatı Kaydedilemedi\r", 0), 0u);
    EXPECT_NE(messages.messages[0].text.find("CK_STOKFIYAT_FIYAT"), std::string::npos) << messages.messages[0].text;
    EXPECT_EQ(messages.messages[1].text, finalMessage(2));
    Sql other(path);
    EXPECT_EQ(other.count("SELECT COUNT(*) FROM STOK WHERE SKOD IN (501, 502)"), 2);
    EXPECT_EQ(other.rows("SELECT SKOD FROM STOKFIYAT"), (Rows{{"502"}}));
}

// Inside a batch each product stays whole: a refused card leaves nothing (the
// server undoes the failed insert by itself), a refused price leaves nothing
// of the procedure's work, even what it wrote before it failed (its price row
// comes before the card's update that a trigger refuses), and keeps its card.
// While the refusal's box shows, the batch before it, the product with the
// refused price included, is committed: another connection sees it.
TEST_F(ImportRunTest, RefusalInsideABatchUndoesOnlyItsPartAndTheBatchIsCommittedBeforeTheBox) {
    struct Case {
        const char* name;
        const char* refusedLine; // the name and price of line 2
        const char* refusedPrice;
        const char* boxStart;
        Rows cardsWhileShown;
        Rows cardsAtEnd;
    } cases[] = {
        {"card refused", "BOZUK", "10", "Stok Kartı Kaydedilemedi\r", Rows{{"501", "8691000000001", "20"}},
         Rows{{"501", "8691000000001", "20"}, {"503", "8691000000003", "20"}}},
        {"price refused after the procedure wrote", "PAHALI", "777", "Stok Fiyatı Kaydedilemedi\r",
         Rows{{"501", "8691000000001", "20"}, {"502", "8691000000002", "20"}},
         Rows{{"501", "8691000000001", "20"}, {"502", "8691000000002", "20"}, {"503", "8691000000003", "20"}}},
    };
    {
        Sql setup(path);
        setup.exec("ALTER TABLE STOK ADD CONSTRAINT CK_STOK_ADI CHECK (STOKADI <> 'BOZUK')");
        setup.exec("CREATE EXCEPTION E_FIYAT 'fiyat reddedildi'");
        setup.exec(
            "CREATE TRIGGER T_STOK_FIYAT FOR STOK BEFORE UPDATE AS BEGIN "
            "IF (NEW.FIYAT = 777) THEN EXCEPTION E_FIYAT; END");
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Sql clean(path);
        clean.exec("DELETE FROM STOKFIYAT");
        clean.exec("DELETE FROM STOK WHERE SKOD <> 100");
        clean.exec("SET GENERATOR SKOD TO 500");
        messages.messages.clear();
        writeList({listLine("8691000000001", "A", "25", "8", "01.02.2008", "10"),
                   listLine("8691000000002", c.refusedLine, "25", "8", "01.02.2008", c.refusedPrice),
                   listLine("8691000000003", "C", "25", "8", "01.02.2008", "10")});
        Sql other(path);
        std::optional<Rows> whileShown;
        messages.whileShown = [&] {
            if (!whileShown) whileShown = cards(other);
        };
        EXPECT_EQ(run(), ImportRun::Outcome::Completed);
        ASSERT_EQ(messages.messages.size(), 2u);
        EXPECT_EQ(messages.messages[0].text.rfind(c.boxStart, 0), 0u) << messages.messages[0].text;
        EXPECT_EQ(whileShown, c.cardsWhileShown);
        EXPECT_EQ(cards(other), c.cardsAtEnd);
        EXPECT_EQ(other.rows("SELECT SKOD FROM STOKFIYAT ORDER BY SKOD"), (Rows{{"501"}, {"503"}}));
        EXPECT_EQ(other.count("SELECT COUNT(*) FROM STOK WHERE FIYAT IS NOT NULL AND SKOD NOT IN (501, 503)"), 0);
    }
}

TEST_F(ImportRunTest, MissingFileIsReportedAndASecondPressWorksOnceItIsThere) {
    std::filesystem::create_directory(listPath); // a folder of that name is no list
    EXPECT_EQ(run(), ImportRun::Outcome::Refused);
    std::filesystem::remove(listPath);
    EXPECT_EQ(run(), ImportRun::Outcome::Refused);
    EXPECT_EQ(titles(), (std::vector<std::string>{"Dikkat", "Dikkat"}));
    EXPECT_EQ(messages.messages[0].text, "KAMUSTOK.TXT Dosyası Programın Çalıştığı Klasörde Olmalıdır");
    EXPECT_TRUE(host.statuses.empty());
    EXPECT_FALSE(host.closed);

    writeList({listLine("8691000000001", "NEW", "25", "8", "01.02.2008", "10")});
    EXPECT_EQ(run(), ImportRun::Outcome::Completed);
    EXPECT_EQ(messages.messages.back().text, finalMessage(1));
}

// Where the user cannot guess the program's folder, the refusal names it on
// a second line (a path with Turkish letters, shown as written); the first
// line stays as it is.
TEST_F(ImportRunTest, MissingFileNamesTheFolderShownOnASecondLine) {
    ImportRun importRun(session, host, messages, RegionalSettings{}, kYear);
    importRun.setListFolder(dir.path().string());
    importRun.setListFolderShown("/home/eczacı/Tesvira");
    EXPECT_EQ(importRun.run(chosen), ImportRun::Outcome::Refused);
    ASSERT_EQ(messages.messages.size(), 1u);
    EXPECT_EQ(messages.messages[0].text,
              "KAMUSTOK.TXT Dosyası Programın Çalıştığı Klasörde Olmalıdır\r/home/eczacı/Tesvira");
    EXPECT_EQ(messages.messages[0].title, "Dikkat");
}

// KAMUSTOK.TXT is found in the list's folder whatever the case of its
// letters (as a copy from Windows or a USB stick is named); a list read under
// another name is told to the host; several such and none exact leave the
// choice to the user. An explicit path is taken as it is, and a missing one
// is named.
struct ListNameCase {
    const char* name;
    std::vector<const char*> files; // in the list's folder
    bool explicitPath;              // the run gets dir/files[0] itself
    const char* refusal;            // "" when the run goes on
    std::vector<std::string> toldName;
    // Two of the files differ only in the case of their names: one file
    // where names ignore their case (Windows).
    bool namesDifferingInCase = false;
};

void PrintTo(const ListNameCase& c, std::ostream* out) { *out << c.name; }

class ListNameTest : public ImportRunTest, public ::testing::WithParamInterface<ListNameCase> {};

TEST_P(ListNameTest, FindsTheListWhateverItsCase) {
    const ListNameCase& c = GetParam();
    if (c.namesDifferingInCase && platform::kIsWindows) GTEST_SKIP() << "names that differ in case are one file here";
    for (const char* file : c.files) {
        test::writeList(dir.file(file), {listLine("8691000000001", "YENI", "25", "8", "01.02.2008", "10")});
    }
    std::filesystem::create_directory(dir.file("kamustok.txt.d")); // names that only start alike are no list
    ImportRun importRun(session, host, messages, RegionalSettings{}, kYear);
    if (c.explicitPath) {
        importRun.setListPath(dir.file("liste/KAMUSTOK.TXT"));
    } else {
        importRun.setListFolder(dir.path().string());
    }
    const ImportRun::Outcome outcome = importRun.run(chosen);
    EXPECT_EQ(host.listNames, c.toldName);
    if (std::string(c.refusal).empty()) {
        EXPECT_EQ(outcome, ImportRun::Outcome::Completed);
        EXPECT_EQ(Sql(path).count("SELECT COUNT(*) FROM STOK WHERE SKOD <> 100"), 1);
        return;
    }
    EXPECT_EQ(outcome, ImportRun::Outcome::Refused);
    ASSERT_EQ(messages.messages.size(), 1u);
    EXPECT_EQ(messages.messages[0].text, std::string(c.refusal) == "{}"
                                             ? "Liste Dosyası Bulunamadı: " + dir.file("liste/KAMUSTOK.TXT")
                                             : std::string(c.refusal));
    EXPECT_EQ(messages.messages[0].title, "Dikkat");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ListNameTest,
    ::testing::Values(ListNameCase{"Exact", {"KAMUSTOK.TXT", "kamustok.txt"}, false, "", {}},
                      ListNameCase{"LowerCaseExtension", {"KAMUSTOK.txt"}, false, "", {"KAMUSTOK.txt"}},
                      ListNameCase{"MixedCase", {"Kamustok.Txt"}, false, "", {"Kamustok.Txt"}},
                      ListNameCase{"DotlessIIsAnotherName",
                                   {"KAMUSTOK.TXT.yedek", "kamustok.txı"},
                                   false,
                                   "KAMUSTOK.TXT Dosyası Programın Çalıştığı Klasörde Olmalıdır",
                                   {}},
                      ListNameCase{
                          "SeveralAndNoneExact",
                          {"kamustok.txt", "Kamustok.TXT"},
                          false,
                          "KAMUSTOK.TXT Adında Birden Çok Dosya Var, Hangisinin Okunacağı Belli Değil:\rKamustok.TXT\r"
                          "kamustok.txt\rBirini KAMUSTOK.TXT Adıyla Bırakıp Ötekileri Kaldırınız",
                          {},
                          true},
                      ListNameCase{"ExplicitPathMissing", {"KAMUSTOK.TXT"}, true, "{}", {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ImportRunTest, ListLockedForWritingByAnotherProgramCannotBeOpened) {
    writeList({listLine("8691000000001", "NEW", "25", "8", "01.02.2008", "10")});
#ifdef _WIN32
    // Open for writing, others allowed to read and write (as an editor has it).
    const HANDLE writer = ::CreateFileW(test::pathFromUtf8(listPath).c_str(), GENERIC_READ | GENERIC_WRITE,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(writer, INVALID_HANDLE_VALUE);
    EXPECT_EQ(run(), ImportRun::Outcome::Refused);
    ::CloseHandle(writer);
#else
    const int writer = ::open(listPath.c_str(), O_RDWR);
    ASSERT_GE(writer, 0);
    ASSERT_EQ(::flock(writer, LOCK_EX | LOCK_NB), 0);
    EXPECT_EQ(run(), ImportRun::Outcome::Refused);
    ::close(writer);
#endif
    ASSERT_EQ(messages.messages.size(), 1u);
    EXPECT_EQ(messages.messages[0].text,
              "KAMUSTOK.TXT Dosyası Açılamadı, İşlem Devam Edemez\r"
              "Dosya Başka Bir Programda Yazılmak Üzere Açık; O Program Dosyayı Kapattıktan Sonra Tekrar Deneyiniz");
    EXPECT_EQ(messages.messages[0].title, "Dikkat");
    EXPECT_EQ(Sql(path).count("SELECT COUNT(*) FROM STOK"), 1);
}

// A line whose barcode runs past its 13 columns: cut to 13, it would add a
// card under a barcode that belongs to no product, or be taken as a known
// product whose barcode is its prefix. It is never written; the run names
// such lines once, just before its final message.
TEST_F(ImportRunTest, LineWhoseBarcodeRunsPastItsColumnsIsNeverWritten) {
    const std::string rest = listLine("", "URUN", "25", "8", "01.02.2008", "10").substr(14);
    writeList({listLine("8691000000001", "A", "25", "8", "01.02.2008", "10"),
               "86910000000012" + rest, // its first 13 digits are A's barcode
               listLine("8691000000003", "C", "25", "8", "01.02.2008", "10"),
               "86910000000049" + rest,        // would add 8691000000004
               " " + kKnown1 + rest.substr(1), // shifted by one: would add 869000000010
               listLine(kKnown1, "KNOWN", "25", "8", "01.02.2008", "10"), "8691000000005" + std::string(1, ' ') + rest,
               listLine("8691000000006", "", "", "", "", "")});
    EXPECT_EQ(run(), ImportRun::Outcome::Completed);
    Sql other(path);
    EXPECT_EQ(other.rows("SELECT BARKOD1 FROM STOK WHERE SKOD <> 100 ORDER BY BARKOD1"),
              (Rows{{"8691000000001"}, {"8691000000003"}, {"8691000000005"}, {"8691000000006"}}));
    EXPECT_EQ(summary.barcodeTooLong, 3);
    EXPECT_EQ(summary.added, 4);
    EXPECT_EQ(summary.known, 1);
    EXPECT_EQ(summary.lines, 8);
    ASSERT_EQ(messages.messages.size(), 2u);
    EXPECT_EQ(messages.messages[0].text, "Barkodu 13 Sütuna Sığmayan 3 Satır Kaydedilmedi\rSatır Numaraları: 4, 6, 7");
    EXPECT_EQ(messages.messages[0].title, "Dikkat");
    EXPECT_EQ(messages.messages[1].text, finalMessage(4));
}

// Lists that would be read wrong are refused before anything is written,
// like the other checks before any work: no card, no journal, the window as
// it was.
TEST_F(ImportRunTest, ListsThatWouldBeReadWrongAreRefusedBeforeAnythingIsWritten) {
    RegionalSettings monthFirstDesktop;
    monthFirstDesktop.dateOrder = RegionalSettings::DateOrder::MonthDayYear;
    monthFirstDesktop.dateOrderFromDesktop = true;
    const std::vector<std::string> turkishDates = {listLine("8691000000001", "A", "25", "8", "01.05.2025", "10"),
                                                   listLine("8691000000002", "B", "25", "8", "25.05.2025", "10")};
    const std::string rest = listLine("", "URUN", "25", "8", "01.02.2008", "10").substr(14);
    struct Case {
        const char* name;
        std::function<void(ImportRunTest&)> write;
        RegionalSettings settings;
        const char* refusalStart;
    } const cases[] = {
        {"UTF-16 without byte-order mark",
         [&](ImportRunTest& t) {
             t.writeList(turkishDates);
             std::ifstream in(t.listPath, std::ios::binary);
             const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
             std::string wide;
             for (const char c : bytes) wide += std::string{c, '\0'};
             std::ofstream(t.listPath, std::ios::binary | std::ios::trunc) << wide;
         },
         RegionalSettings{}, "KAMUSTOK.TXT Dosyası UTF-16 LE (Unicode) Kodlamasıyla Kaydedilmiş"},
        {"barcodes mostly past their columns",
         [&](ImportRunTest& t) {
             t.writeList({"86910000000012" + rest, "86910000000023" + rest, turkishDates[0]});
         },
         RegionalSettings{}, "KAMUSTOK.TXT Dosyası Beklenen Sütun Düzeninde Değil: Dolu 3 Satırın 2 Tanesinde"},
        {"day-first dates on a month-first desktop", [&](ImportRunTest& t) { t.writeList(turkishDates); },
         monthFirstDesktop,
         "KAMUSTOK.TXT Dosyasındaki Tarihler Gün.Ay.Yıl Sırasında Yazılmış Görünüyor, Bu Bilgisayarın Tarih Sırası "
         "İse Ay.Gün.Yıl\r"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        messages.messages.clear();
        c.write(*this);
        EXPECT_EQ(run(c.settings), ImportRun::Outcome::Refused);
        ASSERT_EQ(messages.messages.size(), 1u);
        EXPECT_EQ(messages.messages[0].text.rfind(c.refusalStart, 0), 0u) << messages.messages[0].text;
        EXPECT_EQ(messages.messages[0].title, "Dikkat");
        EXPECT_TRUE(host.statuses.empty());
        EXPECT_FALSE(host.closed);
        EXPECT_FALSE(std::filesystem::exists(dir.file("Raporlar")));
        EXPECT_EQ(Sql(path).count("SELECT COUNT(*) FROM STOK"), 1);
        EXPECT_EQ(Sql(path).value("SELECT GEN_ID(SKOD, 0) FROM RDB$DATABASE"), "500");
    }

    // The same list with the order set in tesvira.ini is read in that order,
    // as before: 01.05.2025 is 5 January, 25.05.2025 no date.
    messages.messages.clear();
    writeList(turkishDates);
    RegionalSettings monthFirstSet = monthFirstDesktop;
    monthFirstSet.dateOrderFromDesktop = false;
    EXPECT_EQ(run(monthFirstSet), ImportRun::Outcome::Completed);
    EXPECT_EQ(Sql(path).rows("SELECT S.BARKOD1, F.TARIH FROM STOKFIYAT F JOIN STOK S ON S.SKOD = F.SKOD"),
              (Rows{{"8691000000001", "45662"}}));
    EXPECT_EQ(messages.messages.back().text, finalMessage(2));
}

TEST_F(ImportRunTest, RefusesWithoutConnectionOrChosenGroup) {
    writeList({listLine("8691000000001", "NEW", "25", "8", "01.02.2008", "10")});
    struct Case {
        const char* what;
        std::function<void(ImportRunTest&)> arrange;
        const char* text;
    } cases[] = {
        {"no group chosen", [](ImportRunTest& t) { t.chosen.reset(); }, "Ürün Grubu Seçilmemiş"},
        {"group not in the list", [](ImportRunTest& t) { t.chosen = 99; }, "Ürün Grubu Seçilmemiş"},
        {"not connected", [](ImportRunTest& t) { t.session.close(); }, "Database Bağlantısı Yok"},
    };
    for (const auto& c : cases) {
        messages.messages.clear();
        c.arrange(*this);
        EXPECT_EQ(run(), ImportRun::Outcome::Refused) << c.what;
        ASSERT_EQ(messages.messages.size(), 1u) << c.what;
        EXPECT_EQ(messages.messages[0].text, c.text) << c.what;
        EXPECT_EQ(messages.messages[0].title, "Hata") << c.what;
    }
    EXPECT_TRUE(host.statuses.empty());
    EXPECT_EQ(Sql(path).count("SELECT COUNT(*) FROM STOK"), 1);
}

// Another copy of the tool imports into the same database: the run is refused
// under "Dikkat" before it reads a line, leaves the window as it was and writes
// nothing; once the other copy is done, a second press works.
TEST_F(ImportRunTest, AnotherCopysImportRefusesTheRunUntilItHasEnded) {
    writeList({listLine("8691000000001", "NEW", "25", "8", "01.02.2008", "10")});
    Database otherCopy(test::client(), {path, ""});
    auto otherImport = std::make_unique<ImportGuard>(otherCopy, kStandInDataAttachment);
    ASSERT_TRUE(otherImport->held());
    Sql observer(path);
    const long otherGuard =
        observer.count("SELECT MON$ATTACHMENT_ID FROM MON$CONTEXT_VARIABLES WHERE MON$VARIABLE_NAME = '" +
                       std::string(ImportGuard::kMarkerName) + "'");

    EXPECT_EQ(run(), ImportRun::Outcome::Refused);
    ASSERT_EQ(messages.messages.size(), 1u);
    // The third line names the other copy: this computer, on the embedded
    // engine, and the start of its run.
    EXPECT_EQ(messages.messages[0].text,
              "Bu Veritabanında Başka Bir Güncelleme İşlemi Sürüyor\rO İşlem Bittikten Sonra Tekrar Deneyiniz\r"
              "Güncelleyen: Bu Bilgisayar, Başlangıç: " +
                  observer.attachmentStart(otherGuard));
    EXPECT_EQ(messages.messages[0].title, "Dikkat");
    EXPECT_TRUE(host.statuses.empty());
    EXPECT_EQ(host.lines, 0);
    EXPECT_FALSE(host.closed);
    Sql other(path);
    EXPECT_EQ(cards(other), Rows{});
    EXPECT_EQ(other.value("SELECT GEN_ID(SKOD, 0) FROM RDB$DATABASE"), "500");

    otherImport.reset();
    EXPECT_EQ(run(), ImportRun::Outcome::Completed);
    EXPECT_EQ(messages.messages.back().text, finalMessage(1));
    EXPECT_EQ(cards(other), (Rows{{"501", "8691000000001", "20"}}));
}

// A run keeps other copies out from its first data line to its last, and lets
// them in again however it ends: done, stopped on request, or left by an error.
TEST_F(ImportRunTest, RunHoldsOffOtherCopiesUntilItEndsHoweverItEnds) {
    writeList({listLine("8691000000001", "A", "25", "8", "01.02.2008", "10"),
               listLine("8691000000002", "B", "25", "8", "01.02.2008", "10")});
    Database otherCopy(test::client(), {path, ""});
    enum class End { Done, Stopped, Error };
    for (const End end : {End::Done, End::Stopped, End::Error}) {
        SCOPED_TRACE(end == End::Done ? "done" : end == End::Stopped ? "stopped" : "left by an error");
        std::vector<bool> otherCopyGotIn;
        host.onLine = [&](int line) {
            otherCopyGotIn.push_back(ImportGuard(otherCopy, kStandInDataAttachment).held());
            if (line < 2) return;
            if (end == End::Stopped) requestStop();
            if (end == End::Error) throw DbError("connection lost");
        };
        if (end == End::Error) {
            EXPECT_THROW(run(), DbError);
        } else {
            EXPECT_EQ(run(), end == End::Done ? ImportRun::Outcome::Completed : ImportRun::Outcome::Stopped);
        }
        clearStopRequest();
        EXPECT_EQ(otherCopyGotIn, (std::vector<bool>{false, false}));
        EXPECT_TRUE(ImportGuard(otherCopy, kStandInDataAttachment).held());
        host.lines = 0;
    }
}

// With an empty group table a card would go into group 0, which does not exist.
TEST_F(ImportRunTest, EmptyGroupTableIsRefusedInsteadOfUsingGroupZero) {
    Sql(path).exec("ALTER TABLE STOK DROP CONSTRAINT FK_STOK_GRUP");
    Sql(path).exec("DELETE FROM STOKGRUP");
    session.readGroups();
    chosen = 0; // no group has it
    writeList({listLine("8691000000001", "NEW", "25", "8", "01.02.2008", "10")});
    EXPECT_EQ(run(), ImportRun::Outcome::Refused);
    EXPECT_EQ(messages.messages.at(0).text, "Ürün Grubu Seçilmemiş");
    EXPECT_EQ(Sql(path).count("SELECT COUNT(*) FROM STOK"), 1);
}

// The groups were read again (Ctrl+R) and a new group now comes first, so
// every group stands a row further down: cards still go into the group the
// user sees chosen, found by its key.
TEST_F(ImportRunTest, CardsGoIntoTheChosenGroupWhateverTheGroupsReadAgainLookLike) {
    Sql(path).exec("INSERT INTO STOKGRUP (KAYNO, ADI) VALUES (5, 'AAA')");
    session.readGroups();
    ASSERT_EQ(session.firstGroupKey(), 5);
    chosen = 10;
    writeList({listLine("8691000000001", "NEW", "25", "8", "01.02.2008", "10")});
    run();
    Sql other(path);
    EXPECT_EQ(cards(other), (Rows{{"501", "8691000000001", "10"}}));
}

TEST_F(ImportRunTest, UncaughtErrorLeavesTheRunAndALaterRunAddsOnlyTheRest) {
    std::vector<std::string> lines;
    for (int i = 1; i <= 6; ++i) {
        lines.push_back(
            listLine("869100000000" + std::to_string(i), "P" + std::to_string(i), "25", "8", "01.02.2008", "10"));
    }
    writeList(lines);
    // When the fourth line has been read, the database administrator cuts the
    // tool's connection: its lookup fails outside the insert's own handling,
    // and the batch of the first three products, not yet committed, is lost
    // as a whole.
    Statement self(transaction);
    self.setSql("SELECT CURRENT_CONNECTION FROM RDB$DATABASE");
    self.execute();
    ASSERT_TRUE(self.fetch());
    const std::string attachment = self.asText(0);
    self.close();
    Sql other(path);
    host.onLine = [&](int line) {
        if (line == 4) other.exec("DELETE FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID = " + attachment);
    };
    EXPECT_THROW(run(), DbError);
    EXPECT_EQ(host.statuses, (std::vector<std::string>{"İşlem Yapılıyor, Lütfen Bekleyiniz"}));
    EXPECT_TRUE(messages.messages.empty());
    EXPECT_FALSE(host.closed);
    EXPECT_EQ(cards(other), Rows{});
    EXPECT_EQ(other.count("SELECT COUNT(*) FROM STOKFIYAT"), 0);

    // The program is started again: a run adds exactly the rest, once.
    StartedTool again(path);
    for (int pass = 0; pass < 2; ++pass) {
        EXPECT_EQ(again.run(listPath), ImportRun::Outcome::Completed);
        EXPECT_EQ(again.box.messages.back().text, finalMessage(pass == 0 ? 6 : 0));
    }
    EXPECT_EQ(other.rows("SELECT BARKOD1, COUNT(*) FROM STOK WHERE SKOD <> 100 GROUP BY BARKOD1 HAVING COUNT(*) <> 1"),
              Rows{});
    EXPECT_EQ(cards(other).size(), 6u);
    EXPECT_EQ(other.count("SELECT COUNT(*) FROM STOKFIYAT"), 6);
}

// Another program changes the list while the run reads it: rewritten in
// place (its first product's price now another's), cut in the middle of a
// line, grown at its end, replaced by a new file. The run writes nothing for
// the first new product after the change and stops with its reason; what was
// committed before stays.
struct ListChange {
    const char* name;
    std::function<void(const std::string& listPath)> change;
};

void PrintTo(const ListChange& change, std::ostream* out) { *out << change.name; }

class ListChangedTest : public ImportRunTest, public ::testing::WithParamInterface<ListChange> {};

// On Windows no other program can write the list while the run reads it:
// every change fails, and the run adds the list as it was.
TEST_P(ListChangedTest, StopsBeforeWritingTheNextProduct) {
    writeList(test::newProducts(4));
    const std::string before = test::fileText(listPath);
    bool changeRefused = false;
    host.onLine = [this, &changeRefused](int line) {
        if (line != 2) return;
        try {
            GetParam().change(listPath);
        } catch (const std::filesystem::filesystem_error&) {
            changeRefused = true;
        }
    };
    std::string raised;
    try {
        run();
    } catch (const Error& error) {
        raised = error.what();
    }
    if (platform::kIsWindows) {
        EXPECT_EQ(raised, "");
        EXPECT_EQ(test::fileText(listPath), before) << "another program wrote the list while the run read it";
        EXPECT_EQ(messages.messages.back().text, finalMessage(4));
        Sql other(path);
        EXPECT_EQ(cards(other).size(), 4u);
        return;
    }
    EXPECT_FALSE(changeRefused);
    EXPECT_EQ(raised.rfind("KAMUSTOK.TXT Dosyası İşlem Sırasında Değişti, İşlem Durduruldu", 0), 0u) << raised;
    EXPECT_FALSE(host.closed);
    Sql other(path);
    EXPECT_EQ(cards(other), (Rows{{"501", "8691000000001", "20"}}));
    EXPECT_EQ(other.count("SELECT COUNT(*) FROM STOKFIYAT"), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Changes, ListChangedTest,
    ::testing::Values(ListChange{"RewrittenInPlace",
                                 [](const std::string& list) {
                                     std::string text;
                                     {
                                         std::ifstream in(list, std::ios::binary);
                                         text.assign(std::istreambuf_iterator<char>(in),
                                                     std::istreambuf_iterator<char>());
                                     }
                                     std::reverse(text.begin(), text.end());
                                     std::ofstream(list, std::ios::binary | std::ios::in | std::ios::out) << text;
                                 }},
                      ListChange{"Cut", [](const std::string& list) { std::filesystem::resize_file(list, 260); }},
                      ListChange{"GrownAtItsEnd",
                                 [](const std::string& list) {
                                     std::ofstream(list, std::ios::binary | std::ios::app)
                                         << listLine("8691000000099", "YENI", "25", "8", "01.02.2008", "10") << "\r\n";
                                 }},
                      ListChange{"ReplacedByANewFile",
                                 [](const std::string& list) {
                                     test::writeList(list + ".yeni", test::newProducts(4));
                                     std::filesystem::rename(list + ".yeni", list);
                                 }}),
    [](const auto& info) { return std::string(info.param.name); });

// What a run stored in a pharmacy database of its own.
struct StoredImport {
    Rows cards;
    Rows prices;
    std::vector<std::string> messages;
};

// Imports a list into a fresh pharmacy database with one group (10), as the
// window would after its start-up, and reads back the cards and prices.
StoredImport importIntoFreshDatabase(const std::string& databasePath, const std::string& listPath) {
    test::createDatabase(databasePath);
    Sql(databasePath).exec("INSERT INTO STOKGRUP (KAYNO, ADI) VALUES (10, 'MAMA')");
    StartedTool tool(databasePath);
    tool.run(listPath);

    Sql stored(databasePath);
    StoredImport result;
    result.cards = stored.rows(
        "SELECT BARKOD1, CAST(STOKADI AS VARCHAR(50) CHARACTER SET OCTETS), KDVOR, KAROR, STOKGRUP FROM STOK "
        "ORDER BY BARKOD1");
    result.prices = stored.rows(
        "SELECT S.BARKOD1, F.TARIH, F.YENIFIYAT FROM STOKFIYAT F JOIN STOK S ON S.SKOD = F.SKOD ORDER BY S.BARKOD1");
    for (const auto& message : tool.box.messages) result.messages.push_back(message.text);
    return result;
}

// A list opened in a Linux editor and saved again is UTF-8: every Turkish
// letter takes two bytes. It must store what its Windows-1254 original stores.
TEST(ImportRunEncodingTest, UnicodeListStoresTheSameCardsAndPricesAsItsWindows1254Twin) {
    const auto cp = [](const char* utf8) { return cp1254FromUtf8(utf8); };
    // The third name holds an arrow in the UTF-8 list, which Windows-1254
    // lacks; the original holds the "?" it becomes.
    const std::vector<std::string> lines = {
        listLine("8690000000011", cp("ŞURUP İÇİN ÖLÇEK KAŞIĞI ğüşıöç"), "25,00", "8", "01.02.2008", "12,50"),
        listLine("8690000000028", cp("GÖZ DAMLASI ŞİŞE ÇÖZELTİ ĞÜŞİÖÇ ığüşöç İÇİN 10 ML"), "%30", "18", "15/03/2024",
                 "99.9"),
        listLine("8690000000035", cp("BOĞAZ SPREYİ ? NANE 15 ML"), "12.5", " 1", "31.12.2025", "1234,56"),
        listLine("8690000000042", cp("ÇOCUK ŞURUBU"), "%18", "8", "", "10"),
    };
    TempDir dir;
    const std::string original = dir.file("KAMUSTOK-1254.TXT");
    std::string content =
        cp("KAMU ÖDEME GRUPLARI ÜRÜN LİSTESİ\r\n") +
        cp("BARKOD        ÜRÜN ADI                                           KAR ORANI KDV TARİH      FİYAT\r\n");
    for (const std::string& line : lines) content += line + "\r\n";
    std::ofstream(original, std::ios::binary) << content;

    std::string utf8 = utf8FromCp1254(content);
    ASSERT_EQ(utf8.find('?'), utf8.rfind('?'));
    utf8.replace(utf8.find('?'), 1, "→");
    std::string utf8LineFeeds = utf8;
    std::erase(utf8LineFeeds, '\r');

    const StoredImport expected = importIntoFreshDatabase(dir.file("original.fdb"), original);
    ASSERT_EQ(expected.cards,
              (Rows{{"8690000000011", cp("ŞURUP İÇİN ÖLÇEK KAŞIĞI ğüşıöç"), "8", "25", "10"},
                    {"8690000000028", cp("GÖZ DAMLASI ŞİŞE ÇÖZELTİ ĞÜŞİÖÇ ığüşöç İÇİN 10 ML"), "18", "30", "10"},
                    {"8690000000035", cp("BOĞAZ SPREYİ ? NANE 15 ML"), "1", "12.5", "10"},
                    {"8690000000042", cp("ÇOCUK ŞURUBU"), "8", "18", "10"}}));
    ASSERT_EQ(expected.prices, (Rows{{"8690000000011", "39479", "12.5"},
                                     {"8690000000028", "45366", "99.9"},
                                     {"8690000000035", "46022", "1234.56"}}));
    ASSERT_EQ(expected.messages, (std::vector<std::string>{"Güncelleme İşlemi Tamamlandı\rEklenen Ürün Adedi : 4"}));

    const struct {
        const char* name;
        std::string content;
    } twins[] = {
        {"UTF-8", utf8},
        {"UTF-8 with a byte-order mark", "\xEF\xBB\xBF" + utf8},
        {"UTF-8 with LF line ends", utf8LineFeeds},
    };
    int n = 0;
    for (const auto& twin : twins) {
        SCOPED_TRACE(twin.name);
        const std::string list = dir.file("KAMUSTOK-" + std::to_string(++n) + ".TXT");
        std::ofstream(list, std::ios::binary) << twin.content;
        const StoredImport stored = importIntoFreshDatabase(dir.file(std::to_string(n) + ".fdb"), list);
        EXPECT_EQ(stored.cards, expected.cards);
        EXPECT_EQ(stored.prices, expected.prices);
        EXPECT_EQ(stored.messages, expected.messages);
    }
}

// A stop request (a signal, or the program itself) is followed between lines:
// the line in progress ends with its card and price committed, then the run
// ends as Stopped, without its final message and leaving the window to the
// host. A later run adds exactly the rest.
struct StopCase {
    const char* name;
    int requestedAtLine; // 0: before the run reads any line
};

void PrintTo(const StopCase& c, std::ostream* out) { *out << c.name; }

class ImportRunStopTest : public ImportRunTest, public ::testing::WithParamInterface<StopCase> {
protected:
    void TearDown() override { clearStopRequest(); }
};

TEST_P(ImportRunStopTest, LineInProgressIsFinishedThenTheRunStops) {
    const int kProducts = 5;
    const int stopLine = GetParam().requestedAtLine;
    std::vector<std::string> lines;
    for (int i = 1; i <= kProducts; ++i) {
        lines.push_back(
            listLine("869100000000" + std::to_string(i), "P" + std::to_string(i), "25", "8", "01.02.2008", "10"));
    }
    writeList(lines);
    if (stopLine == 0) requestStop();
    host.onLine = [&](int line) {
        if (line == stopLine) requestStop();
    };

    EXPECT_EQ(run(), ImportRun::Outcome::Stopped);
    EXPECT_EQ(host.lines, stopLine);
    EXPECT_TRUE(messages.messages.empty());
    EXPECT_FALSE(host.closed);
    EXPECT_EQ(host.statuses, (std::vector<std::string>{"İşlem Yapılıyor, Lütfen Bekleyiniz"}));
    Sql other(path);
    EXPECT_EQ(cards(other).size(), static_cast<std::size_t>(stopLine));
    EXPECT_EQ(other.count("SELECT COUNT(*) FROM STOKFIYAT"), stopLine);

    clearStopRequest();
    host.onLine = nullptr;
    EXPECT_EQ(run(), ImportRun::Outcome::Completed);
    EXPECT_EQ(messages.messages.back().text, finalMessage(kProducts - stopLine));
    EXPECT_EQ(cards(other).size(), static_cast<std::size_t>(kProducts));
    EXPECT_EQ(other.count("SELECT COUNT(*) FROM STOKFIYAT"), kProducts);
}

INSTANTIATE_TEST_SUITE_P(Cases, ImportRunStopTest,
                         ::testing::Values(StopCase{"BeforeTheFirstLine", 0}, StopCase{"AtTheFirstLine", 1},
                                           StopCase{"AtAMiddleLine", 3}, StopCase{"AtTheLastLine", 5}),
                         [](const auto& info) { return std::string(info.param.name); });

// The line in progress may show a failure message; the request does not cut
// it short either: the message comes, the card stays and counts, then the run
// stops.
TEST_F(ImportRunTest, StopRequestedAtALineWhosePriceFailsStopsAfterItsMessage) {
    writeList({listLine("8691000000001", "FINE", "25", "8", "01.02.2008", "10"),
               listLine("8691000000002", "TOO DEAR", "25", "8", "01.02.2008", "5000000"),
               listLine("8691000000003", "NEXT", "25", "8", "01.02.2008", "10")});
    host.onLine = [](int line) {
        if (line == 2) requestStop();
    };
    const ImportRun::Outcome outcome = run();
    clearStopRequest();
    EXPECT_EQ(outcome, ImportRun::Outcome::Stopped);
    EXPECT_EQ(titles(), (std::vector<std::string>{"Dikkat"}));
    EXPECT_EQ(messages.messages[0].text.rfind("Stok Fiyatı Kaydedilemedi\r", 0), 0u);
    Sql other(path);
    EXPECT_EQ(cards(other), (Rows{{"501", "8691000000001", "20"}, {"502", "8691000000002", "20"}}));
    EXPECT_EQ(other.rows("SELECT SKOD FROM STOKFIYAT"), (Rows{{"501"}}));
}

} // namespace
} // namespace tesvira
