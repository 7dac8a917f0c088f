// The window program in a process of its own, as a desktop runs it: the
// program's own start (window_probe) copied into a folder with its own
// tesvira.ini and KAMUSTOK.TXT, on the embedded engine, Qt offscreen. The
// signals of a session's end (SIGTERM), of Ctrl-C (SIGINT) and of a closed
// terminal (SIGHUP) end it the way closing its window does; a run first
// finishes its line, and every card keeps its price; on a server that does
// not answer, the program ends anyway at the stop's deadline.
#include "dbaccess/Session.h"
#include "import/ImportRun.h"

#include "support/ChildProcess.h"
#include "support/JournalReader.h"
#include "support/LoopbackServer.h"
#include "support/RecordingHost.h"
#include "support/RecordingMessageBox.h"
#include "support/Sql.h"
#include "support/StockListWriter.h"
#include "support/TempDir.h"
#include "support/TestDatabase.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <link.h>
#include <sys/wait.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>

namespace tesvira {
namespace {

namespace fs = std::filesystem;
using test::listLine;
using test::Sql;
using test::TempDir;

#ifndef TESVIRA_WINDOW_PROBE
#error "TESVIRA_WINDOW_PROBE must name the window_probe executable"
#endif

// Bounds that only guard against a hang; the program ends well within a
// second of a signal.
constexpr auto kStartTimeout = std::chrono::seconds(60);
constexpr auto kEndTimeout = std::chrono::seconds(20);

std::vector<std::string> newProducts(int count, int dearLine = 0) {
    std::vector<std::string> lines;
    for (int i = 1; i <= count; ++i) {
        char barcode[32];
        std::snprintf(barcode, sizeof barcode, "86920000%05d", i);
        // A price the price table refuses: its message box comes up mid-run.
        lines.push_back(
            listLine(barcode, "URUN " + std::to_string(i), "25", "8", "01.02.2008", i == dearLine ? "2000000" : "10"));
    }
    return lines;
}

// The run of a later start of the program, without a window: the number of
// cards it adds.
int laterRunAdds(const std::string& db, const std::string& list) {
    Session session(test::client(), {db, ""});
    test::RecordingMessageBox messages;
    test::RecordingHost host;
    session.open();
    ImportRun importRun(session, host, messages, RegionalSettings{}, 2026);
    importRun.setListPath(list);
    EXPECT_EQ(importRun.run(session.firstGroupKey()), ImportRun::Outcome::Completed);
    return importRun.count();
}

class WindowProcessTest : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(bin);
        // Named so that its title is the program's, "tesvira".
        fs::copy_file(TESVIRA_WINDOW_PROBE, bin / "tesvira.probe");
        test::createDatabase(dbPath);
        Sql(dbPath).exec("INSERT INTO STOKGRUP (KAYNO, ADI) VALUES (1, 'KAMU')");
        writeSettings(dbPath);
    }

    void writeSettings(const std::string& databasePath, const std::string& clientLibrary = "") {
        std::ofstream ini(bin / "tesvira.ini", std::ios::binary | std::ios::trunc);
        ini << "[database]\npath=" << databasePath << "\n";
        if (!clientLibrary.empty()) ini << "client_library=" << clientLibrary << "\n";
    }

    std::unique_ptr<test::ChildProcess> start(const std::vector<std::string>& arguments,
                                              bool withStandardError = false) {
        std::vector<std::string> argv{(bin / "tesvira.probe").string()};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        test::ChildProcessOptions offscreen;
        // A home of its own: the program's folder is made there when no
        // tesvira.ini is beside it.
        offscreen.environment = {"QT_QPA_PLATFORM=offscreen", "HOME=" + home.string()};
        offscreen.withStandardError = withStandardError;
        return std::make_unique<test::ChildProcess>(argv, offscreen);
    }

    // Sends the signal once the child printed a line starting with `when`;
    // returns the exit status of a child that ended by itself.
    int signalWhenAndWait(test::ChildProcess& child, const std::string& when, int signal) {
        EXPECT_TRUE(child.waitForLineStartingWith(when, kStartTimeout)) << "no line '" << when << "'";
        child.signal(signal);
        const std::optional<int> status = child.wait(kEndTimeout);
        EXPECT_TRUE(status.has_value()) << "the program did not end after the signal";
        EXPECT_TRUE(status && WIFEXITED(*status)) << "ended by the signal itself, not by the program";
        return status && WIFEXITED(*status) ? WEXITSTATUS(*status) : -1;
    }

    TempDir dir;
    fs::path bin = dir.path() / "bin";
    fs::path home = dir.path() / "ev";
    std::string dbPath = dir.file("eczane.fdb");
    std::string listPath = (bin / "KAMUSTOK.TXT").string();
};

// Installed: no tesvira.ini beside the program. The first start makes
// ~/Tesvira in HOME with its files, and its error report names the settings
// file there; once path= is set in it, the window connects, and "Güncelle"
// without a list names the folder on the box's second line.
TEST_F(WindowProcessTest, WithoutSettingsBesideItTheWindowKeepsItsFilesInTheTesviraFolderOfHome) {
    fs::remove(bin / "tesvira.ini");
    fs::create_directories(home);
    const fs::path folder = home / "Tesvira";
    {
        auto first = start({});
        const std::optional<int> status = first->wait(kStartTimeout);
        ASSERT_TRUE(status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0);
        EXPECT_EQ(first->countLines("error report [tesvira]: " + (folder / "tesvira.ini").string() +
                                    ": Veritabanının Yolu Yok|Veritabanının Yolu Bu Dosyada [database] Bölümüne path= "
                                    "İle Yazılmalıdır"),
                  1);
        EXPECT_EQ(first->countLines("connected: no"), 1);
    }
    EXPECT_TRUE(fs::is_regular_file(folder / "tesvira.ini"));
    EXPECT_TRUE(fs::is_regular_file(folder / "OKUBENI.txt"));

    std::ofstream(folder / "tesvira.ini", std::ios::binary | std::ios::trunc) << "[database]\npath=" << dbPath << "\n";
    auto second = start({"--import"});
    EXPECT_EQ(signalWhenAndWait(*second, "box [Dikkat]: ", SIGTERM), 128 + SIGTERM);
    EXPECT_EQ(second->countLines("connected: yes"), 1);
    EXPECT_EQ(second->countLines("box [Dikkat]: KAMUSTOK.TXT Dosyası Programın Çalıştığı Klasörde Olmalıdır|" +
                                 folder.string()),
              1);
    EXPECT_EQ(second->countLines("error report"), 0);
    EXPECT_FALSE(fs::exists(bin / "tesvira.ini"));
}

class IdleWindowSignalTest : public WindowProcessTest, public ::testing::WithParamInterface<int> {};

TEST_P(IdleWindowSignalTest, EndsTheProgramAsClosingTheWindowDoes) {
    auto child = start({"--stay"});
    EXPECT_EQ(signalWhenAndWait(*child, "running", GetParam()), 128 + GetParam());
    EXPECT_EQ(child->countLines("error report"), 0);
    EXPECT_EQ(child->lines().back(), "running");
}

INSTANTIATE_TEST_SUITE_P(Signals, IdleWindowSignalTest, ::testing::Values(SIGTERM, SIGINT, SIGHUP),
                         [](const auto& info) { return std::string(sigabbrev_np(info.param)); });

TEST_F(WindowProcessTest, SignalDuringARunFinishesTheLineAndEndsTheProgram) {
    const int kProducts = 100;
    test::writeList(listPath, newProducts(kProducts));
    auto child = start({"--import"});
    EXPECT_EQ(signalWhenAndWait(*child, "progress ", SIGTERM), 128 + SIGTERM);
    EXPECT_EQ(child->countLines("box "), 0) << "a message after the signal";

    long cards = 0;
    {
        Sql sql(dbPath);
        cards = sql.count("SELECT COUNT(*) FROM STOK");
        EXPECT_GE(cards, 1);
        EXPECT_LT(cards, kProducts) << "the run went through the whole list";
        EXPECT_EQ(sql.count("SELECT COUNT(*) FROM STOKFIYAT"), cards);
    }
    EXPECT_EQ(laterRunAdds(dbPath, listPath), kProducts - cards);
}

// The message of a failed price is on the screen when the session ends: it
// closes as if confirmed, its line ends, and the program ends without the
// final message.
TEST_F(WindowProcessTest, SignalWhileABoxIsOpenDuringARunConfirmsItAndEndsTheProgram) {
    const int kProducts = 10;
    const int kDearLine = 2;
    test::writeList(listPath, newProducts(kProducts, kDearLine));
    auto child = start({"--import"});
    EXPECT_EQ(signalWhenAndWait(*child, "box [Dikkat]: Stok Fiyatı Kaydedilemedi", SIGTERM), 128 + SIGTERM);
    EXPECT_EQ(child->countLines("box "), 1);

    {
        Sql sql(dbPath);
        EXPECT_EQ(sql.count("SELECT COUNT(*) FROM STOK"), kDearLine);
        EXPECT_EQ(sql.count("SELECT COUNT(*) FROM STOKFIYAT"), kDearLine - 1);
    }
    EXPECT_EQ(laterRunAdds(dbPath, listPath), kProducts - kDearLine);
}

// The server stops answering in the middle of a run, then the session ends:
// the line in progress cannot finish, and the program ends anyway once the
// stop's deadline (shortened here; CommandLineTest waits for the real one)
// has passed, with the signal's status, saying so; what was committed before
// stays, and the journal's last row says where the run was and that the line
// in progress may or may not have been committed.
TEST_F(WindowProcessTest, SignalDuringARunOnAServerThatDoesNotAnswerEndsTheProgramAtTheDeadline) {
    constexpr std::chrono::milliseconds kDeadline{2000};
    test::LoopbackServer server;
    if (!server.controllable()) GTEST_SKIP() << "TESVIRA_TEST_SERVER names a server this test may not pause";
    const int kProducts = 3000;
    test::writeList(listPath, newProducts(kProducts));
    writeSettings(server.connectionString(dbPath));
    const std::string passwordFile = dir.file("password");
    std::ofstream(passwordFile) << server.password() << "\n";
    auto child = start(
        {"--password-file", passwordFile, "--stop-deadline", std::to_string(kDeadline.count()), "--import"}, true);
    ASSERT_TRUE(child->waitForLineStartingWith("progress ", kStartTimeout)) << "the run did not start";
    // Paused once the run has committed its first cards.
    const auto startedBy = std::chrono::steady_clock::now() + kStartTimeout;
    while (Sql(server.connectionString(dbPath), server.password()).count("SELECT COUNT(*) FROM STOK") < 10) {
        ASSERT_LT(std::chrono::steady_clock::now(), startedBy) << "the run added no cards";
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    server.pause();
    child->signal(SIGTERM);
    const std::optional<int> status = child->wait(kEndTimeout + kDeadline);
    server.resume();
    ASSERT_TRUE(status.has_value()) << "the program did not end after the signal";
    ASSERT_TRUE(WIFEXITED(*status)) << "ended by the signal itself, not by the program";
    EXPECT_EQ(WEXITSTATUS(*status), 128 + SIGTERM);
    EXPECT_EQ(child->countLines("tesvira: sunucu yanıt vermiyor, program yine de bitiriliyor"), 1);
    EXPECT_EQ(child->countLines("box "), 0);

    Sql sql(server.connectionString(dbPath), server.password());
    const long cards = sql.count("SELECT COUNT(*) FROM STOK");
    EXPECT_GE(cards, 10);
    EXPECT_LT(cards, kProducts) << "the run went through the whole list";

    const std::vector<std::string> journals = test::journalsIn((bin / "Raporlar").string());
    ASSERT_EQ(journals.size(), 1u);
    const test::JournalFile journal = test::readJournal(journals[0]);
    ASSERT_GE(journal.rows.size(), 2u);
    const std::vector<std::string>& last = journal.rows.back();
    ASSERT_EQ(last.size(), 8u);
    EXPECT_EQ(last[3], "DURDU");
    EXPECT_EQ(last[7].rfind("Durdurma isteği (SIGTERM); sunucu yanıt vermedi", 0), 0u) << last[7];
    // The row names the first line of the batch not yet committed when the
    // server stopped answering: past the ten cards seen before the pause, and
    // no further than one past the cards in the database (the server may have
    // taken that batch's commit as it resumed).
    const long line = std::stol(last[0]);
    EXPECT_GE(line, 10 + 3) << line << " with " << cards << " cards";
    EXPECT_LE(line, cards + 3) << line << " with " << cards << " cards";
    EXPECT_EQ(last[1], "86920000" + std::string(5 - std::to_string(line - 2).size(), '0') + std::to_string(line - 2));
}

// Folders named on a Turkish desktop: the database and the client library
// under such names in tesvira.ini.
TEST_F(WindowProcessTest, SettingsWithTurkishFolderNamesOpenTheDatabase) {
    const fs::path dataFolder = dir.path() / "Eczane Şubesi";
    const fs::path libraryFolder = dir.path() / "Kütüphane Şğİ";
    fs::create_directories(dataFolder);
    fs::create_directories(libraryFolder);
    const std::string database = (dataFolder / "İLAÇ-ğüş.FDB").string();
    fs::rename(dbPath, database);
    // A copy of the client library this process uses, under the Turkish name.
    void* loaded = ::dlopen(FbClient::kDefaultLibrary, RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(loaded, nullptr);
    link_map* map = nullptr;
    ASSERT_EQ(::dlinfo(loaded, RTLD_DI_LINKMAP, &map), 0);
    const fs::path library = libraryFolder / "libfbclient.so.2";
    fs::copy_file(fs::canonical(map->l_name), library);
    ::dlclose(loaded);
    writeSettings(database, library.string());

    auto child = start({});
    const std::optional<int> status = child->wait(kStartTimeout);
    ASSERT_TRUE(status && WIFEXITED(*status)) << "the program did not end";
    EXPECT_EQ(WEXITSTATUS(*status), 0);
    const std::vector<std::string> expected{"connected: yes", "groups: KAMU", "chooser: KAMU (1)"};
    EXPECT_EQ(child->lines(), expected);
}

} // namespace
} // namespace tesvira
