// The command line, black box: the program itself copied into a folder with
// its own tesvira.ini, run without a display on the embedded engine (and
// through a private loopback server where a password matters), its output,
// exit status, journal and database checked. The option parsing, the group
// argument, the password file's rules and the box lines are checked in the
// process itself (CommandLineOptionsTest, GroupArgumentTest,
// PasswordInputTest, ConsoleHostTest); one case of each goes through the
// program here.
#include "dbaccess/Cp1254.h"

#include "support/ChildProcess.h"
#include "support/FirebirdTools.h"
#include "support/JournalReader.h"
#include "support/LoopbackServer.h"
#include "support/Sql.h"
#include "support/StockListWriter.h"
#include "support/SummaryLine.h"
#include "support/TempDir.h"
#include "support/TestDatabase.h"
#include "support/ToolRun.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <thread>

#ifndef TESVIRA_PROGRAM
#error "TESVIRA_PROGRAM must name the tesvira executable"
#endif

namespace tesvira {
namespace {

namespace fs = std::filesystem;
using test::fileText;
using test::listLine;
using test::Sql;
using test::summaryValues;
using test::TempDir;
using test::ToolRun;
using Rows = std::vector<std::vector<std::string>>;

// Only guards against a hang.
constexpr auto kTimeout = std::chrono::seconds(120);

class CommandLineTest : public ::testing::Test {
public:
    void SetUp() override {
        fs::create_directories(bin);
        fs::copy_file(TESVIRA_PROGRAM, program);
        test::createDatabase(dbPath);
        {
            Sql setup(dbPath);
            setup.exec(cp1254FromUtf8("INSERT INTO STOKGRUP (KAYNO, ADI) VALUES (1, 'KAMU İLAÇ GRUBU   ')"));
            setup.exec("INSERT INTO STOKGRUP (KAYNO, ADI) VALUES (2, 'MAMA')");
            setup.exec(cp1254FromUtf8("INSERT INTO STOKGRUP (KAYNO, ADI) VALUES (3, 'ÇOCUK ŞURUPLARI')"));
            setup.exec("INSERT INTO STOK (SKOD, BARKOD1, STOKADI) VALUES (100, '8690000000100', 'VAR')");
            setup.exec("SET GENERATOR SKOD TO 500");
        }
        writeSettings(dbPath);
    }

    void writeSettings(const std::string& databasePath) {
        std::ofstream(bin / "tesvira.ini", std::ios::binary | std::ios::trunc)
            << "[database]\npath=" << databasePath << "\n";
    }

    // Runs the program; standard error goes to a file of its own, or where
    // options say. A launcher, when given, runs the program with its
    // arguments after its own.
    ToolRun run(const std::vector<std::string>& arguments, test::ChildProcessOptions options = {},
                const std::vector<std::string>& launcher = {}) {
        std::vector<std::string> argv = launcher;
        argv.push_back(program);
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        const std::string errPath = dir.file("stderr-" + std::to_string(++runs));
        const int errors = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (options.standardError < 0 && !options.withStandardError) options.standardError = errors;
        // No display: the command line needs none. A home of its own: the
        // program's folder is made there when no tesvira.ini is beside it.
        options.environment.insert(options.environment.end(),
                                   {"DISPLAY=", "WAYLAND_DISPLAY=", "QT_QPA_PLATFORM=", "HOME=" + home.string()});
        ToolRun result;
        {
            test::ChildProcess child(argv, options);
            ::close(errors);
            result.status = child.wait(kTimeout);
            result.out = child.lines();
        }
        result.err = fileText(errPath);
        return result;
    }

    // Starts an import of the list, standard error to errPath, and waits until
    // its journal holds a few rows: the run is well under way. Nothing when
    // it never gets there.
    std::unique_ptr<test::ChildProcess> importUnderWay(const std::string& errPath) {
        test::ChildProcessOptions options;
        const int errors = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        options.standardError = errors;
        options.environment = {"DISPLAY=", "WAYLAND_DISPLAY=", "QT_QPA_PLATFORM="};
        auto child = std::make_unique<test::ChildProcess>(
            std::vector<std::string>{program, "--import", "--group", "1", "--list", listPath}, options);
        ::close(errors);
        const auto deadline = std::chrono::steady_clock::now() + kTimeout;
        while (std::chrono::steady_clock::now() < deadline) {
            const std::vector<std::string> journals = test::journalsIn(dir.file("Raporlar"));
            if (!journals.empty() && test::readJournal(journals[0]).rows.size() > 10) return child;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return nullptr;
    }

    ToolRun import(std::vector<std::string> extra = {}) {
        std::vector<std::string> arguments{"--import", "--group", "1", "--list", listPath};
        arguments.insert(arguments.end(), extra.begin(), extra.end());
        return run(arguments);
    }

    TempDir dir;
    fs::path bin = dir.path() / "bin";
    fs::path home = dir.path() / "ev";
    std::string program = (bin / "tesvira").string();
    std::string dbPath = dir.file("eczane.fdb");
    std::string listPath = dir.file("KAMUSTOK.TXT");
    int runs = 0;
};

// ---------------------------------------------------------------------------
// Usage

// Every refusal of the arguments is checked in the process itself
// (CommandLineOptionsTest); one goes through the program here.
TEST_F(CommandLineTest, UsageErrorExitsWithStatusTwoAndSaysWhy) {
    const ToolRun result = run({"--import", "--group", "1", "--quiet"});
    EXPECT_EQ(result.exitStatus(), 2) << result.all();
    EXPECT_TRUE(result.out.empty()) << result.all();
    EXPECT_EQ(result.err, "tesvira: bilinmeyen seçenek: --quiet\nKullanımı görmek için: tesvira --help\n");
}

// The options that --help prints and those that each manual page (English
// and Turkish) documents are the same, and --version prints the project's
// version.
TEST_F(CommandLineTest, HelpAndTheManualPageNameTheSameOptionsAndVersionIsTheProjects) {
    const ToolRun help = run({"--help"});
    EXPECT_EQ(help.exitStatus(), 0);
    EXPECT_TRUE(help.err.empty()) << help.err;
    const auto optionsIn = [](std::string text) {
        // The manual page writes "-" as "\-".
        for (std::size_t at; (at = text.find("\\-")) != std::string::npos;) text.erase(at, 1);
        // Every "--" followed by a lower-case word, its inner hyphens included.
        std::set<std::string> options;
        const auto isWordChar = [](char c) { return (c >= 'a' && c <= 'z') || c == '-'; };
        for (std::size_t at = 0; (at = text.find("--", at)) != std::string::npos;) {
            std::size_t end = at + 2;
            while (end < text.size() && isWordChar(text[end])) ++end;
            std::size_t last = end;
            while (last > at + 2 && text[last - 1] == '-') --last;
            if (last > at + 2 && text[at + 2] != '-') options.insert(text.substr(at, last - at));
            at = end;
        }
        return options;
    };
    const std::set<std::string> helpOptions = optionsIn(help.all());
    for (const char* page : {TESVIRA_MANUAL_PAGE, TESVIRA_MANUAL_PAGE_TR}) {
        EXPECT_EQ(helpOptions, optionsIn(fileText(page))) << page;
    }
    for (const char* option :
         {"--import", "--group", "--list", "--database", "--password-file", "--password-stdin", "--dry-run",
          "--list-groups", "--set-password", "--forget-password", "--help", "--version"}) {
        EXPECT_TRUE(helpOptions.count(option)) << option;
    }

    const ToolRun version = run({"--version"});
    EXPECT_EQ(version.exitStatus(), 0);
    EXPECT_EQ(version.out, std::vector<std::string>{"tesvira " TESVIRA_VERSION});
}

// tesvira.ini as Notepad saves it on the pharmacy's Windows (byte-order mark,
// CRLF), the database's Windows path unquoted: the path reads as written and
// is refused before the client would take "C" for the name of a server.
TEST_F(CommandLineTest, AWindowsDrivePathInTheSettingsIsRefusedAsWritten) {
    std::ofstream(bin / "tesvira.ini", std::ios::binary | std::ios::trunc)
        << "\xEF\xBB\xBF[database]\r\npath=C:\\KOVRANT\\DATABASE\\ECZANE.FDB\r\n";
    const ToolRun groups = run({"--list-groups"});
    EXPECT_EQ(groups.exitStatus(), 1) << groups.all();
    EXPECT_EQ(groups.err, "Dikkat: " + (bin / "tesvira.ini").string() +
                              ": Satır 2: path=C:\\KOVRANT\\DATABASE\\ECZANE.FDB Bir Windows Sürücü Yolu, Bu Sistemde "
                              "Kullanılamaz / Veritabanının Yolu Bu Dosyada [database] Bölümüne path= İle "
                              "Yazılmalıdır\n");
}

// The command line takes the user's locale itself: the operating system's
// texts in its reports are Turkish on a Turkish desktop (here the loader's,
// for a client library that is not there).
TEST_F(CommandLineTest, TheSystemsTextsInItsReportsAreInTheUsersLanguage) {
    const std::string library = dir.file("yok/libfbclient.so.2");
    std::ofstream(bin / "tesvira.ini", std::ios::binary | std::ios::trunc)
        << "[database]\npath=" << dbPath << "\nclient_library=" << library << "\n";
    test::ChildProcessOptions turkish;
    turkish.environment = {"LC_ALL=tr_TR.UTF-8", "LANGUAGE="};
    const ToolRun groups = run({"--list-groups"}, turkish);
    EXPECT_EQ(groups.exitStatus(), 1) << groups.all();
    EXPECT_NE(groups.err.find(library + ": paylaşımlı nesne dosyası açılamıyor: Böyle bir dosya ya da dizin yok"),
              std::string::npos)
        << groups.err;
}

// Installed: no tesvira.ini beside the program. --help and --version touch
// no folder; the first run that reads the settings makes ~/Tesvira in HOME
// with its files; without a path in them a run names the settings file there; the settings, the
// default list and the journals are then there, and a missing list names the
// folder. The executable's folder gains nothing.
TEST_F(CommandLineTest, WithoutSettingsBesideItTheProgramKeepsItsFilesInTheTesviraFolderOfHome) {
    fs::remove(bin / "tesvira.ini");
    fs::create_directories(home);
    const fs::path folder = home / "Tesvira";
    for (const char* option : {"--help", "--version"}) {
        EXPECT_EQ(run({option}).exitStatus(), 0) << option;
        EXPECT_FALSE(fs::exists(folder)) << option;
    }

    // A database given on the command line needs no path in the settings:
    // the new folder's template is nothing to warn of.
    const ToolRun first = run({"--list-groups", "--database", dbPath});
    EXPECT_EQ(first.exitStatus(), 0) << first.all();
    EXPECT_EQ(first.err, "");
    EXPECT_TRUE(fs::is_regular_file(folder / "tesvira.ini"));
    EXPECT_TRUE(fs::is_regular_file(folder / "OKUBENI.txt"));

    const ToolRun withoutPath = run({"--list-groups"});
    EXPECT_EQ(withoutPath.exitStatus(), 1) << withoutPath.all();
    EXPECT_EQ(withoutPath.err, "Dikkat: " + (folder / "tesvira.ini").string() +
                                   ": Veritabanının Yolu Yok / Veritabanının Yolu Bu Dosyada [database] Bölümüne path= "
                                   "İle Yazılmalıdır\n");

    std::ofstream(folder / "tesvira.ini", std::ios::binary | std::ios::trunc) << "[database]\npath=" << dbPath << "\n";
    const ToolRun groups = run({"--list-groups"});
    EXPECT_EQ(groups.exitStatus(), 0) << groups.all();
    EXPECT_EQ(groups.out.size(), 3u) << groups.all();

    const ToolRun missing = run({"--import", "--group", "1"});
    EXPECT_EQ(missing.exitStatus(), 1) << missing.all();
    EXPECT_EQ(missing.err,
              "Dikkat: KAMUSTOK.TXT Dosyası Programın Çalıştığı Klasörde Olmalıdır / " + folder.string() + "\n");

    test::writeList((folder / "KAMUSTOK.TXT").string(),
                    {listLine("8691000000001", "YENI", "25", "8", "01.02.2008", "10")});
    const ToolRun imported = run({"--import", "--group", "1"});
    EXPECT_EQ(imported.exitStatus(), 0) << imported.all();
    EXPECT_EQ(imported.counts(),
              "added=1 known=0 blank=0 card_failed=0 price_failed=0 without_price=0 barcode_too_long=0 lines=1");
    EXPECT_EQ(imported.journal().rfind((folder / "Raporlar" / "KAMUSTOK-").string(), 0), 0u) << imported.journal();

    // A list that arrived as "Kamustok.txt" (a copy from Windows) is read,
    // and the program says which file it read.
    fs::rename(folder / "KAMUSTOK.TXT", folder / "Kamustok.txt");
    const ToolRun otherCase = run({"--import", "--group", "1"});
    EXPECT_EQ(otherCase.exitStatus(), 0) << otherCase.all();
    EXPECT_EQ(otherCase.err,
              "tesvira: liste Kamustok.txt adıyla okunuyor (KAMUSTOK.TXT yerine)\n"
              "Bilgi: Güncelleme İşlemi Tamamlandı / Eklenen Ürün Adedi : 0\n");
    EXPECT_EQ(otherCase.counts(),
              "added=0 known=1 blank=0 card_failed=0 price_failed=0 without_price=0 barcode_too_long=0 lines=1");

    std::vector<std::string> besideProgram;
    for (const auto& entry : fs::directory_iterator(bin)) besideProgram.push_back(entry.path().filename().string());
    EXPECT_EQ(besideProgram, std::vector<std::string>{"tesvira"});
}

// ---------------------------------------------------------------------------
// Groups

// The lines of the header that an attach may change: the attributes (forced
// writes) and the sweep interval.
std::string headerAttributes(const std::string& databasePath) {
    std::istringstream header(test::databaseHeader(databasePath));
    std::string kept;
    for (std::string line; std::getline(header, line);) {
        if (line.find("Attributes") != std::string::npos || line.find("Sweep interval") != std::string::npos) {
            kept += line + "\n";
        }
    }
    return kept;
}

TEST_F(CommandLineTest, ListGroupsPrintsKeysAndNamesInTheDatabasesOrderAndChangesNothing) {
    const std::string header = headerAttributes(dbPath);
    ASSERT_NE(header.find("Sweep interval"), std::string::npos) << header;
    const ToolRun result = run({"--list-groups"});
    EXPECT_EQ(result.exitStatus(), 0) << result.all();
    EXPECT_TRUE(result.err.empty()) << result.err;
    EXPECT_EQ(headerAttributes(dbPath), header) << "listing the groups changed the database header";

    std::vector<std::string> expected;
    for (const auto& group : Sql(dbPath).rows("SELECT KAYNO, ADI FROM STOKGRUP ORDER BY ADI")) {
        std::string name = utf8FromCp1254(group[1]);
        while (!name.empty() && name.back() == ' ') name.pop_back();
        expected.push_back(group[0] + "\t" + name);
    }
    ASSERT_EQ(expected.size(), 3u);
    EXPECT_EQ(result.out, expected);
    EXPECT_NE(std::find(result.out.begin(), result.out.end(), "1\tKAMU İLAÇ GRUBU"), result.out.end());
}

// Which group an argument names is checked in the process itself
// (GroupArgumentTest); here the program refuses a name that two groups bear
// ("İlaç" and "İLAÇ" under Turkish case rules): status 1, the argument and
// the list of groups on standard error, nothing added.
TEST_F(CommandLineTest, GroupArgumentThatNamesNoSingleGroupIsRefusedWithTheList) {
    Sql(dbPath).exec(cp1254FromUtf8("INSERT INTO STOKGRUP (KAYNO, ADI) VALUES (7, 'İlaç')"));
    Sql(dbPath).exec(cp1254FromUtf8("INSERT INTO STOKGRUP (KAYNO, ADI) VALUES (8, 'İLAÇ')"));
    test::writeList(listPath, {listLine("8691000000001", "YENI", "25", "8", "01.02.2008", "10")});
    const std::string argument = "ilaç";
    const ToolRun result = run({"--import", "--group", argument, "--list", listPath});
    EXPECT_EQ(result.exitStatus(), 1) << result.all();
    EXPECT_TRUE(result.out.empty()) << result.all();
    EXPECT_NE(result.err.find(argument), std::string::npos) << result.err;
    for (const char* group : {"1\tKAMU İLAÇ GRUBU\n", "2\tMAMA\n", "3\tÇOCUK ŞURUPLARI\n", "7\tİlaç\n", "8\tİLAÇ\n"}) {
        EXPECT_NE(result.err.find(group), std::string::npos) << group << " missing in:\n" << result.err;
    }
    Sql sql(dbPath);
    EXPECT_EQ(sql.count("SELECT COUNT(*) FROM STOK"), 1);
    EXPECT_EQ(sql.value("SELECT GEN_ID(SKOD, 0) FROM RDB$DATABASE"), "500");
}

// ---------------------------------------------------------------------------
// Runs and their exit status

struct ExitCase {
    const char* name;
    std::function<void(CommandLineTest&)> arrange;
    const char* thirdPrice; // the price of the list's third product
    int status;
    const char* summary; // the counts of the summary line; "" when there is none
    const char* stderrHas;
};

void PrintTo(const ExitCase& c, std::ostream* out) { *out << c.name; }

class ExitStatusTest : public CommandLineTest, public ::testing::WithParamInterface<ExitCase> {};

TEST_P(ExitStatusTest, StatusSummaryAndMessages) {
    test::writeList(listPath, {listLine("8691000000001", "A", "25", "8", "01.02.2008", "10"),
                               listLine("8690000000100", "KNOWN", "25", "8", "01.02.2008", "10"), "",
                               listLine("8691000000002", "BOZUK", "25", "8", "01.02.2008", "10"),
                               listLine("8691000000003", "C", "25", "8", "01.02.2008", GetParam().thirdPrice),
                               listLine("8691000000004", "D", "25", "8", "", "10")});
    GetParam().arrange(*this);
    const ToolRun result = import();
    EXPECT_EQ(result.exitStatus(), GetParam().status) << result.all();
    EXPECT_EQ(result.counts(), GetParam().summary) << result.all();
    EXPECT_NE(result.err.find(GetParam().stderrHas), std::string::npos) << result.err;
    // Every line on standard error is one box, report or refusal.
    EXPECT_EQ(result.err.find('\r'), std::string::npos);
    if (std::string(GetParam().summary).empty()) return;
    EXPECT_TRUE(summaryValues(result.summary())) << result.summary();
    if (result.journal().empty()) return;
    EXPECT_EQ(result.journal().rfind(dir.file("Raporlar/KAMUSTOK-"), 0), 0u) << result.journal();
    EXPECT_EQ(test::readJournal(result.journal()).rows.size(), 1u + 6u);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ExitStatusTest,
    ::testing::Values(
        ExitCase{"EveryLineWentThrough", [](CommandLineTest&) {}, "10", 0,
                 "added=4 known=1 blank=1 card_failed=0 price_failed=0 without_price=1 barcode_too_long=0 lines=6",
                 "Bilgi: Güncelleme İşlemi Tamamlandı / Eklenen Ürün Adedi : 4\n"},
        ExitCase{"ACardFailed",
                 [](CommandLineTest& t) {
                     Sql(t.dbPath).exec("ALTER TABLE STOK ADD CONSTRAINT CK_STOK_ADI CHECK (STOKADI <> 'BOZUK')");
                 },
                 "10", 3,
                 "added=3 known=1 blank=1 card_failed=1 price_failed=0 without_price=1 barcode_too_long=0 lines=6",
                 "Dikkat: Stok Kartı Kaydedilemedi / "},
        ExitCase{"APriceFailed", [](CommandLineTest&) {}, "5000000", 3,
                 "added=4 known=1 blank=1 card_failed=0 price_failed=1 without_price=1 barcode_too_long=0 lines=6",
                 "Dikkat: Stok Fiyatı Kaydedilemedi / "},
        ExitCase{"ABarcodeTooLong",
                 [](CommandLineTest& t) {
                     test::writeList(t.listPath,
                                     {listLine("8691000000001", "A", "25", "8", "01.02.2008", "10"),
                                      listLine("8690000000100", "KNOWN", "25", "8", "01.02.2008", "10"), "",
                                      listLine("8691000000002", "BOZUK", "25", "8", "01.02.2008", "10"),
                                      listLine("8691000000003", "C", "25", "8", "01.02.2008", "10"),
                                      "86910000000049" + listLine("", "D", "25", "8", "", "10").substr(14)});
                 },
                 "10", 3,
                 "added=3 known=1 blank=1 card_failed=0 price_failed=0 without_price=0 "
                 "barcode_too_long=1 lines=6",
                 "Dikkat: Barkodu 13 Sütuna Sığmayan 1 Satır Kaydedilmedi / Satır Numaraları: 8\n"
                 "Bilgi: Güncelleme İşlemi Tamamlandı / Eklenen Ürün Adedi : 3\n"},
        ExitCase{"AUtf16List",
                 [](CommandLineTest& t) {
                     // Notepad's "Unicode": little-endian, with its byte-order mark.
                     std::string wide = "\xFF\xFE";
                     for (const char c : fileText(t.listPath)) wide += std::string{c, '\0'};
                     std::ofstream(t.listPath, std::ios::binary | std::ios::trunc) << wide;
                 },
                 "10", 1,
                 "added=0 known=0 blank=0 card_failed=0 price_failed=0 without_price=0 barcode_too_long=0 lines=0",
                 "Dikkat: KAMUSTOK.TXT Dosyası UTF-16 LE (Unicode) Kodlamasıyla Kaydedilmiş, Bu Kodlamayla Okunamaz / "
                 "Dosyayı ANSI (Windows-1254) ya da UTF-8 Kodlamasıyla Kaydedip Tekrar Deneyiniz"},
        ExitCase{"NoList", [](CommandLineTest& t) { fs::remove(t.listPath); }, "10", 1,
                 "added=0 known=0 blank=0 card_failed=0 price_failed=0 without_price=0 barcode_too_long=0 lines=0",
                 "Dikkat: Liste Dosyası Bulunamadı: /"},
        ExitCase{"NoDatabase", [](CommandLineTest& t) { t.writeSettings(t.dir.file("yok.fdb")); }, "10", 1, "",
                 "tesvira: "}),
    [](const auto& info) { return std::string(info.param.name); });

// SIGTERM (a session's end, or kill) while the run works: it finishes the
// line, commits, prints its summary and exits with 143; its journal ends with
// the line it did not read, and agrees with the database.
TEST_F(CommandLineTest, SigtermMidRunFinishesTheLineAndExitsWith143) {
    // Enough for several batches' commits.
    const int kProducts = 20000;
    test::writeList(listPath, test::newProducts(kProducts));
    const std::string errPath = dir.file("stderr");
    const std::unique_ptr<test::ChildProcess> running = importUnderWay(errPath);
    ASSERT_NE(running, nullptr) << "the run never got going";
    test::ChildProcess& child = *running;
    child.signal(SIGTERM);
    const std::optional<int> status = child.wait(kTimeout);
    ASSERT_TRUE(status && WIFEXITED(*status)) << "ended by the signal itself, not by the program";
    EXPECT_EQ(WEXITSTATUS(*status), 143);
    // One line tells what the stop left; nothing else comes after the signal.
    ToolRun stopped;
    stopped.out = child.lines();
    const std::optional<std::vector<std::string>> stoppedCounts = summaryValues(stopped.summary());
    ASSERT_TRUE(stoppedCounts) << stopped.summary();
    EXPECT_EQ(fileText(errPath), "Bilgi: Güncelleme Durduruldu / Eklenen Ürün Adedi : " + (*stoppedCounts)[0] +
                                     " / Kalan Ürünler Sonraki Güncellemede Eklenir\n");

    ToolRun result;
    result.out = child.lines();
    const std::optional<std::vector<std::string>> counts = summaryValues(result.summary());
    ASSERT_TRUE(counts) << result.summary();
    const long added = std::stol((*counts)[0]);
    EXPECT_EQ(std::stol((*counts)[7]), added);
    EXPECT_LT(added, kProducts);

    const test::JournalFile journal = test::readJournal(result.journal());
    ASSERT_EQ(journal.rows.size(), 1u + static_cast<std::size_t>(added) + 1u);
    EXPECT_EQ(journal.rows.back(), (std::vector<std::string>{std::to_string(added + 3), "", "", "DURDU", "", "", "",
                                                             "Durdurma isteği (SIGTERM)"}));
    Sql sql(dbPath);
    EXPECT_EQ(sql.count("SELECT COUNT(*) FROM STOK WHERE SKOD <> 100"), added);
    EXPECT_EQ(sql.count("SELECT COUNT(*) FROM STOKFIYAT"), added);
}

// The list grows while the run reads it (another program still copying it):
// the run stops before the next product with the reason, exit status 1, its
// summary and a DURDU row; what was committed stays.
TEST_F(CommandLineTest, ListThatGrowsDuringTheRunStopsItWithStatusOne) {
    // Enough for several batches' commits.
    const int kProducts = 20000;
    test::writeList(listPath, test::newProducts(kProducts));
    const std::string errPath = dir.file("stderr");
    const std::unique_ptr<test::ChildProcess> running = importUnderWay(errPath);
    ASSERT_NE(running, nullptr) << "the run never got going";
    test::ChildProcess& child = *running;
    std::ofstream(listPath, std::ios::binary | std::ios::app)
        << listLine("8699000000001", "SONRADAN", "25", "8", "01.02.2008", "10") << "\r\n";
    const std::optional<int> status = child.wait(kTimeout);
    ASSERT_TRUE(status && WIFEXITED(*status));
    EXPECT_EQ(WEXITSTATUS(*status), 1);
    EXPECT_NE(fileText(errPath).find("KAMUSTOK.TXT Dosyası İşlem Sırasında Değişti, İşlem Durduruldu"),
              std::string::npos)
        << fileText(errPath);

    ToolRun result;
    result.out = child.lines();
    const std::optional<std::vector<std::string>> counts = summaryValues(result.summary());
    ASSERT_TRUE(counts) << result.summary();
    const long added = std::stol((*counts)[0]);
    EXPECT_LT(added, kProducts);
    const test::JournalFile journal = test::readJournal(result.journal());
    ASSERT_EQ(journal.rows.size(), 1u + static_cast<std::size_t>(added) + 1u);
    EXPECT_EQ(journal.rows.back()[3], "DURDU");
    EXPECT_EQ(journal.rows.back()[4], "");
    Sql sql(dbPath);
    EXPECT_EQ(sql.count("SELECT COUNT(*) FROM STOK WHERE SKOD <> 100"), added);
    EXPECT_EQ(sql.count("SELECT COUNT(*) FROM STOKFIYAT"), added);
}

// ---------------------------------------------------------------------------
// Dry run

// A dry run changes nothing anywhere, not even the database header, writes
// no journal, and its summary is exactly the real run's that follows.
TEST_F(CommandLineTest, DryRunChangesNothingAndPredictsTheRealRun) {
    test::writeList(listPath, {listLine("8691000000001", "A", "25", "8", "01.02.2008", "10"),
                               listLine("8690000000100", "KNOWN", "25", "8", "01.02.2008", "10"), "",
                               listLine("8691000000002", "NO PRICE", "25", "8", "01.02.2008", "0"),
                               listLine("8691000000001", "TWICE", "25", "8", "01.02.2008", "10"),
                               listLine("8691000000003", "NO DATE", "25", "8", "", "10"),
                               listLine("8691000000004", "B", "25", "8", "01.02.2008", "10")});
    const std::string header = headerAttributes(dbPath);
    const ToolRun dry = import({"--dry-run"});
    EXPECT_EQ(dry.exitStatus(), 0) << dry.all();
    EXPECT_EQ(dry.err,
              "tesvira: --dry-run: veritabanına hiçbir şey yazılmadı; özet, gerçek bir çalışmanın ne yapacağını "
              "sayar\n");
    EXPECT_EQ(dry.journal(), "");
    EXPECT_EQ(headerAttributes(dbPath), header) << "the dry run changed the database header";
    EXPECT_FALSE(fs::exists(dir.file("Raporlar")));
    {
        Sql sql(dbPath);
        EXPECT_EQ(sql.count("SELECT COUNT(*) FROM STOK"), 1);
        EXPECT_EQ(sql.count("SELECT COUNT(*) FROM STOKFIYAT"), 0);
        EXPECT_EQ(sql.value("SELECT GEN_ID(SKOD, 0) FROM RDB$DATABASE"), "500");
    }

    const ToolRun real = import();
    EXPECT_EQ(real.exitStatus(), 0) << real.all();
    EXPECT_EQ(dry.counts(),
              "added=4 known=2 blank=1 card_failed=0 price_failed=0 without_price=2 barcode_too_long=0 lines=7");
    EXPECT_EQ(dry.counts(), real.counts());
    EXPECT_EQ(Sql(dbPath).count("SELECT COUNT(*) FROM STOK"), 1 + 4);
}

// A dry run counts a line whose barcode runs past its columns as the real
// run does, says so and exits as the real run will.
TEST_F(CommandLineTest, DryRunNamesTheLinesWhoseBarcodeRunsPastItsColumns) {
    test::writeList(listPath, {listLine("8691000000001", "A", "25", "8", "01.02.2008", "10"),
                               "86910000000012" + listLine("", "UZUN", "25", "8", "01.02.2008", "10").substr(14)});
    const ToolRun dry = import({"--dry-run"});
    EXPECT_EQ(dry.exitStatus(), 3) << dry.all();
    EXPECT_EQ(dry.err,
              "Dikkat: Barkodu 13 Sütuna Sığmayan 1 Satır Kaydedilmedi / Satır Numaraları: 4\n"
              "tesvira: --dry-run: veritabanına hiçbir şey yazılmadı; özet, gerçek bir çalışmanın ne yapacağını "
              "sayar\n");
    const ToolRun real = import();
    EXPECT_EQ(real.exitStatus(), 3) << real.all();
    EXPECT_EQ(dry.counts(),
              "added=1 known=0 blank=0 card_failed=0 price_failed=0 without_price=0 barcode_too_long=1 lines=2");
    EXPECT_EQ(dry.counts(), real.counts());
    EXPECT_EQ(test::readJournal(real.journal()).rows.back()[3], "BARKOD UZUN");
}

// On a desktop whose date order is month first (the C locale), a Turkish
// list's dates would be stored wrong: the run is refused and says what to
// set; with date_order=DMY in tesvira.ini the list is read as written.
TEST_F(CommandLineTest, DatesInAnotherOrderThanTheDesktopsAreRefusedUntilTheOrderIsSet) {
    test::writeList(listPath, {listLine("8691000000001", "A", "25", "8", "01.05.2025", "10"),
                               listLine("8691000000002", "B", "25", "8", "25.05.2025", "10")});
    test::ChildProcessOptions monthFirst;
    monthFirst.environment = {"LC_ALL=C.UTF-8"};
    const std::vector<std::string> arguments{"--import", "--group", "1", "--list", listPath};
    const ToolRun refused = run(arguments, monthFirst);
    EXPECT_EQ(refused.exitStatus(), 1) << refused.all();
    EXPECT_NE(refused.err.find("Dikkat: KAMUSTOK.TXT Dosyasındaki Tarihler Gün.Ay.Yıl Sırasında Yazılmış Görünüyor, "
                               "Bu Bilgisayarın Tarih Sırası İse Ay.Gün.Yıl / "),
              std::string::npos)
        << refused.err;
    EXPECT_NE(refused.err.find("date_order=DMY"), std::string::npos) << refused.err;
    EXPECT_EQ(refused.journal(), "");
    EXPECT_EQ(Sql(dbPath).count("SELECT COUNT(*) FROM STOK"), 1);

    std::ofstream(bin / "tesvira.ini", std::ios::app) << "[list]\ndate_order=DMY\n";
    const ToolRun imported = run(arguments, monthFirst);
    EXPECT_EQ(imported.exitStatus(), 0) << imported.all();
    EXPECT_EQ(Sql(dbPath).rows("SELECT S.BARKOD1, F.TARIH FROM STOKFIYAT F JOIN STOK S ON S.SKOD = F.SKOD ORDER BY 1"),
              (std::vector<std::vector<std::string>>{{"8691000000001", "45778"}, // 1 May 2025
                                                     {"8691000000002", "45802"}}));
}

// ---------------------------------------------------------------------------
// Progress

// Runs the program with its standard error on a pseudo-terminal; returns what
// the terminal received.
std::string runOnATerminal(const std::vector<std::string>& argv) {
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) return "<no pseudo-terminal>";
    const int slave = ::open(::ptsname(master), O_RDWR | O_NOCTTY | O_CLOEXEC);
    std::string received;
    std::thread reader([&] {
        char buffer[4096];
        for (ssize_t n; (n = ::read(master, buffer, sizeof buffer)) > 0 || (n < 0 && errno == EINTR);) {
            if (n > 0) received.append(buffer, static_cast<std::size_t>(n));
        }
    });
    {
        test::ChildProcessOptions options;
        options.standardError = slave;
        options.environment = {"DISPLAY=", "WAYLAND_DISPLAY=", "QT_QPA_PLATFORM="};
        test::ChildProcess child(argv, options);
        ::close(slave);
        child.wait(kTimeout);
    }
    reader.join(); // the terminal's last holder has gone: the read ends
    ::close(master);
    return received;
}

TEST_F(CommandLineTest, ProgressLineOnATerminalAndNoneOnAPipe) {
    test::writeList(listPath, test::newProducts(20));
    const std::string terminal = runOnATerminal({program, "--import", "--group", "1", "--list", listPath});
    EXPECT_NE(terminal.find("\r\033[K%"), std::string::npos) << terminal;
    EXPECT_NE(terminal.find(" satır okundu "), std::string::npos) << terminal;
    EXPECT_NE(terminal.find(" kart eklendi "), std::string::npos) << terminal;
    EXPECT_NE(terminal.find(" satır/sn"), std::string::npos) << terminal;
    // Cleared before the final message, which stands on a line of its own.
    EXPECT_NE(terminal.find("\r\033[KBilgi: Güncelleme İşlemi Tamamlandı / Eklenen Ürün Adedi : 20"), std::string::npos)
        << terminal;

    fs::remove_all(dir.file("Raporlar"));
    test::createDatabase(dbPath);
    Sql(dbPath).exec("INSERT INTO STOKGRUP (KAYNO, ADI) VALUES (1, 'KAMU')");
    test::ChildProcessOptions pipe;
    pipe.withStandardError = true; // standard error on the same pipe as the output
    const ToolRun piped = run({"--import", "--group", "1", "--list", listPath}, pipe);
    EXPECT_EQ(piped.exitStatus(), 0) << piped.all();
    EXPECT_EQ(piped.out, (std::vector<std::string>{"Bilgi: Güncelleme İşlemi Tamamlandı / Eklenen Ürün Adedi : 20",
                                                   piped.summary()}));
    EXPECT_EQ(piped.all().find("satır/sn"), std::string::npos);
}

// ---------------------------------------------------------------------------
// Password

const std::string kPassword = "Gizli-Şifre_ğüşİ_42";

// Whatever happens, the password appears in no output and no journal.
void expectPasswordNowhere(const ToolRun& result, const std::string& folder) {
    EXPECT_EQ(result.all().find(kPassword), std::string::npos) << result.all();
    for (const std::string& journal : test::journalsIn(folder)) {
        EXPECT_EQ(fileText(journal).find(kPassword), std::string::npos) << journal;
    }
}

// Which password files are taken is checked in the process itself
// (PasswordInputTest); here the program refuses one that others may read:
// status 1, the reason naming the file, nothing added, the password nowhere.
TEST_F(CommandLineTest, PasswordFileThatOthersMayReadIsRefused) {
    const std::string file = dir.file("sifre");
    std::ofstream(file) << kPassword << "\n";
    ASSERT_EQ(::chmod(file.c_str(), 0644), 0);
    test::writeList(listPath, test::newProducts(2));
    const ToolRun result = import({"--password-file", file});
    expectPasswordNowhere(result, dir.file("Raporlar"));
    EXPECT_EQ(result.exitStatus(), 1) << result.all();
    EXPECT_TRUE(result.out.empty()) << result.all();
    EXPECT_EQ(result.err,
              "tesvira: şifre dosyasını başkaları da okuyabilir ya da değiştirebilir (izinleri 0644; "
              "0600 ya da 0400 olmalı): " +
                  file + "\n");
    EXPECT_EQ(Sql(dbPath).count("SELECT COUNT(*) FROM STOK"), 1);
}

// A password longer than an attach request carries (255 bytes) is refused
// as soon as that is certain: from standard input, from a file's first line
// and by --set-password, even from an input that never ends; 255 bytes are
// taken (a carriage return before the line feed is not counted). A dry run
// on the embedded engine shows that the password taken goes on to connect.
TEST_F(CommandLineTest, PasswordsLongerThanAnAttachCarriesAreRefusedWithoutReadingOn) {
    test::writeList(listPath, test::newProducts(2));
    const std::string x255(255, 'x');
    const std::string x256(256, 'x');
    // A file of a terabyte with no line feed (a hole, read as NUL bytes).
    const std::string endless = dir.file("sonsuz");
    {
        const int fd = ::open(endless.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::ftruncate(fd, off_t{1} << 40), 0);
        ::close(fd);
    }
    const auto passwordFile = [&](const std::string& name, const std::string& content) {
        const std::string path = dir.file(name);
        std::ofstream(path, std::ios::binary) << content;
        ::chmod(path.c_str(), 0600);
        return path;
    };
    const std::string stdinRefusal =
        "tesvira: standart girdideki şifre çok uzun; bağlantı en çok 255 bayt (UTF-8) taşır\n";
    const std::string setRefusal =
        "tesvira: şifre çok uzun; bağlantı en çok 255 bayt (UTF-8) taşır, şifre kaydedilmedi\n";
    const auto fileRefusal = [](const std::string& path) {
        return "tesvira: şifre dosyasının ilk satırı çok uzun; bağlantı en çok 255 bayt (UTF-8) taşır: " + path + "\n";
    };
    const std::vector<std::string> dryRun = {"--import", "--group", "1", "--list", listPath, "--dry-run"};
    const auto with = [&](std::vector<std::string> arguments) {
        std::vector<std::string> all = dryRun;
        all.insert(all.end(), arguments.begin(), arguments.end());
        return all;
    };
    struct {
        const char* name;
        std::vector<std::string> arguments;
        std::optional<std::string> input;     // standard input's text
        std::optional<std::string> inputPath; // or a file read as standard input
        std::string refusal;                  // the whole standard error; "" when taken
    } const cases[] = {
        {"standard input that never ends", with({"--password-stdin"}), {}, "/dev/zero", stdinRefusal},
        {"256 bytes on standard input", with({"--password-stdin"}), x256 + "\n", {}, stdinRefusal},
        {"255 bytes and CR LF on standard input", with({"--password-stdin"}), x255 + "\r\n", {}, ""},
        {"a first line that never ends", with({"--password-file", endless}), {}, {}, fileRefusal(endless)},
        {"a first line of 256 bytes",
         with({"--password-file", passwordFile("uzun", x256 + "\nikinci\n")}),
         {},
         {},
         fileRefusal(dir.file("uzun"))},
        {"a first line of 255 bytes",
         with({"--password-file", passwordFile("sinirda", x255 + "\r\n" + x256)}),
         {},
         {},
         ""},
        {"--set-password from an input that never ends", {"--set-password"}, {}, "/dev/zero", setRefusal},
        {"--set-password with 256 bytes", {"--set-password"}, x256, {}, setRefusal},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::ChildProcessOptions options;
        options.standardInput = c.input;
        options.standardInputPath = c.inputPath;
        // No credential store is reached, whatever this machine runs.
        options.environment = {"DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent"};
        const ToolRun result = run(c.arguments, options);
        if (c.refusal.empty()) {
            EXPECT_EQ(result.exitStatus(), 0) << result.all();
            EXPECT_EQ(
                result.counts(),
                "added=2 known=0 blank=0 card_failed=0 price_failed=0 without_price=0 barcode_too_long=0 lines=2");
            continue;
        }
        EXPECT_EQ(result.exitStatus(), 1) << result.all();
        EXPECT_TRUE(result.out.empty()) << result.all();
        EXPECT_EQ(result.err, c.refusal);
    }
    EXPECT_EQ(Sql(dbPath).count("SELECT COUNT(*) FROM STOK"), 1);
}

// Through a server that requires the password: from a file, from standard
// input, and a wrong one, which the server refuses with its own message after
// the program's own line.
TEST_F(CommandLineTest, ServerRunWithThePasswordFromAFileOrStandardInput) {
    test::LoopbackServer server(kPassword);
    if (server.password() != kPassword) GTEST_SKIP() << "TESVIRA_TEST_SERVER names a server with its own password";
    writeSettings(server.connectionString(dbPath));
    test::writeList(listPath, test::newProducts(3));
    const std::string file = dir.file("sifre");
    const std::string wrongFile = dir.file("yanlis");
    std::ofstream(file) << kPassword << "\r\n";
    std::ofstream(wrongFile) << "yanlis\n";
    ::chmod(file.c_str(), 0600);
    ::chmod(wrongFile.c_str(), 0600);

    const ToolRun fromFile = import({"--password-file", file});
    EXPECT_EQ(fromFile.exitStatus(), 0) << fromFile.all();
    EXPECT_EQ(fromFile.counts(),
              "added=3 known=0 blank=0 card_failed=0 price_failed=0 without_price=0 barcode_too_long=0 lines=3");

    test::ChildProcessOptions input;
    input.standardInput = kPassword + "\n";
    const ToolRun fromInput = run({"--import", "--group", "1", "--list", listPath, "--password-stdin"}, input);
    EXPECT_EQ(fromInput.exitStatus(), 0) << fromInput.all();
    EXPECT_EQ(fromInput.counts(),
              "added=0 known=3 blank=0 card_failed=0 price_failed=0 without_price=0 barcode_too_long=0 lines=3");

    // A refused password says first, in Turkish, how it was given.
    const ToolRun wrong = import({"--password-file", wrongFile});
    EXPECT_EQ(wrong.exitStatus(), 1) << wrong.all();
    EXPECT_TRUE(wrong.out.empty()) << wrong.all();
    EXPECT_EQ(wrong.err.rfind("tesvira: --password-file İle Verilen Dosyadaki SYSDBA Şifresini Sunucu Kabul Etmedi: " +
                                  wrongFile + " / Dosyanın İlk Satırına Doğru Şifreyi Yazınız / ",
                              0),
              0u)
        << wrong.err;
    EXPECT_NE(wrong.err.find("password"), std::string::npos) << wrong.err;
    test::ChildProcessOptions wrongInput;
    wrongInput.standardInput = "yanlis\n";
    const ToolRun wrongFromInput = run({"--list-groups", "--password-stdin"}, wrongInput);
    EXPECT_EQ(wrongFromInput.exitStatus(), 1) << wrongFromInput.all();
    EXPECT_EQ(wrongFromInput.err.rfind(
                  "tesvira: --password-stdin İle Standart Girdiden Okunan SYSDBA Şifresini Sunucu Kabul Etmedi / ", 0),
              0u)
        << wrongFromInput.err;

    test::ChildProcessOptions noInput;
    noInput.standardInput = "";
    const ToolRun none = run({"--list-groups", "--password-stdin"}, noInput);
    EXPECT_EQ(none.exitStatus(), 1) << none.all();
    EXPECT_EQ(none.err, "tesvira: standart girdide şifre yok\n");

    for (const ToolRun* result : {&fromFile, &fromInput, &wrong, &wrongFromInput, &none})
        expectPasswordNowhere(*result, dir.file("Raporlar"));
    Sql sql(server.connectionString(dbPath), kPassword);
    EXPECT_EQ(sql.count("SELECT COUNT(*) FROM STOK WHERE SKOD <> 100"), 3);
    EXPECT_EQ(sql.count("SELECT COUNT(*) FROM STOKFIYAT"), 3);
}

// A journal that fills its disk half way: the run goes on to its end and
// says so under "Dikkat", and its summary names no journal, as for a folder
// that cannot be written. The full disk is a file size limit on the program
// (8 KiB, writes beyond it fail with EFBIG); the server, which writes the
// database, is not under it.
TEST_F(CommandLineTest, JournalThatFillsItsDiskHalfWayIsNotNamedInTheSummary) {
    test::LoopbackServer server(kPassword);
    if (server.password() != kPassword) GTEST_SKIP() << "TESVIRA_TEST_SERVER names a server with its own password";
    writeSettings(server.connectionString(dbPath));
    constexpr int kProducts = 300; // some 15 KiB of journal rows
    test::writeList(listPath, test::newProducts(kProducts));
    const std::string file = dir.file("sifre");
    std::ofstream(file) << kPassword << "\n";
    ::chmod(file.c_str(), 0600);
    const std::vector<std::string> fileSizeLimit{"/bin/bash", "-c", "trap '' XFSZ; ulimit -f 8 && exec \"$0\" \"$@\""};

    const ToolRun result =
        run({"--import", "--group", "1", "--list", listPath, "--password-file", file}, {}, fileSizeLimit);
    EXPECT_EQ(result.exitStatus(), 0) << result.all();
    EXPECT_EQ(result.counts(),
              "added=300 known=0 blank=0 card_failed=0 price_failed=0 without_price=0 barcode_too_long=0 lines=300")
        << result.all();
    EXPECT_EQ(result.journal(), "") << result.all();
    EXPECT_NE(result.err.find("Rapor Dosyası Yazılamadı"), std::string::npos) << result.err;
    // The file is there, cut off where the disk was full.
    const std::vector<std::string> journals = test::journalsIn(dir.file("Raporlar"));
    ASSERT_EQ(journals.size(), 1u);
    EXPECT_EQ(fs::file_size(journals[0]), 8192u);
    EXPECT_EQ(Sql(server.connectionString(dbPath), kPassword).count("SELECT COUNT(*) FROM STOK WHERE SKOD <> 100"),
              kProducts);
}

// The server stops answering in the middle of a run, then SIGTERM comes: the
// line in progress cannot finish, and the program ends anyway once the stop's
// deadline has passed, with the signal's status, saying so; what was
// committed before stays. Its summary counts what was committed, and its
// journal's last row names the line in progress, which may or may not have
// been committed. The command line keeps the real deadline
// (StopDeadline::kLimit); the window's tests shorten theirs.
TEST_F(CommandLineTest, SigtermWhileTheServerDoesNotAnswerEndsAtTheDeadline) {
    test::LoopbackServer server(kPassword);
    if (!server.controllable() || server.password() != kPassword) {
        GTEST_SKIP() << "TESVIRA_TEST_SERVER names a server this test may not pause";
    }
    const int kProducts = 3000;
    writeSettings(server.connectionString(dbPath));
    test::writeList(listPath, test::newProducts(kProducts));
    const std::string passwordFile = dir.file("sifre");
    std::ofstream(passwordFile) << kPassword << "\n";
    ::chmod(passwordFile.c_str(), 0600);
    const std::string errPath = dir.file("stderr");
    const int errors = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    test::ChildProcessOptions options;
    options.standardError = errors;
    options.environment = {"DISPLAY=", "WAYLAND_DISPLAY=", "QT_QPA_PLATFORM=", "HOME=" + home.string()};
    test::ChildProcess child({program, "--import", "--group", "1", "--list", listPath, "--password-file", passwordFile},
                             options);
    ::close(errors);

    // Paused once the run has committed its first cards.
    const auto startedBy = std::chrono::steady_clock::now() + kTimeout;
    while (Sql(server.connectionString(dbPath), kPassword).count("SELECT COUNT(*) FROM STOK") < 10) {
        ASSERT_LT(std::chrono::steady_clock::now(), startedBy) << "the run added no cards";
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    server.pause();
    child.signal(SIGTERM);
    const std::optional<int> status = child.wait(kTimeout);
    server.resume();
    ASSERT_TRUE(status.has_value()) << "the program did not end after the signal";
    ASSERT_TRUE(WIFEXITED(*status)) << "ended by the signal itself, not by the program";
    EXPECT_EQ(WEXITSTATUS(*status), 128 + SIGTERM);
    EXPECT_NE(fileText(errPath).find("tesvira: sunucu yanıt vermiyor, program yine de bitiriliyor"), std::string::npos)
        << fileText(errPath);

    Sql sql(server.connectionString(dbPath), kPassword);
    const long cards = sql.count("SELECT COUNT(*) FROM STOK WHERE SKOD <> 100");
    EXPECT_GE(cards, 9);
    EXPECT_LT(cards, kProducts) << "the run went through the whole list";

    ToolRun result;
    result.out = child.lines();
    const std::optional<std::vector<std::string>> counts = summaryValues(result.summary());
    ASSERT_TRUE(counts) << "no summary at the deadline: " << result.summary();
    const long added = std::stol((*counts)[0]);
    // The batch in flight when the server stopped answering may or may not
    // be in the database; the summary counts only what was committed before.
    EXPECT_GE(cards, added) << added << " counted, " << cards << " in the database";
    const test::JournalFile journal = test::readJournal(result.journal());
    ASSERT_EQ(journal.rows.size(), 1u + static_cast<std::size_t>(added) + 1u);
    const std::vector<std::string>& last = journal.rows.back();
    EXPECT_EQ(last[0], std::to_string(added + 3));
    EXPECT_EQ(last[3], "DURDU");
    EXPECT_EQ(last[7].rfind("Durdurma isteği (SIGTERM); sunucu yanıt vermedi", 0), 0u) << last[7];
}

} // namespace
} // namespace tesvira
