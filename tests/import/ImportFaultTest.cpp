// The import under faults: a process killed midway, a record locked by another
// user, a database that cannot be written, a full disk, a list held by another
// program, and lists of bad bytes. Whatever happens, nothing committed is lost,
// no card is added twice, and a later run adds exactly what is missing.
#include "dbaccess/Cp1254.h"
#include "dbaccess/Error.h"
#include "import/ImportRun.h"

#ifndef _WIN32
#include "support/ChildProcess.h"
#endif
#include "support/FirebirdTools.h"
#include "support/JournalReader.h"
#include "support/LoopbackServer.h"
#include "support/RecordingHost.h"
#include "support/RecordingMessageBox.h"
#include "support/Sql.h"
#include "support/StockListWriter.h"
#include "support/TempDir.h"
#include "support/TestDatabase.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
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
#include <random>
#include <set>
#include <thread>

namespace tesvira {
namespace {

using test::listLine;
using test::newProducts;
using test::RecordingMessageBox;
using test::Sql;
using test::TempDir;
using Rows = std::vector<std::vector<std::string>>;

// One start of the program: its session, then runs into the first group by
// name, as the window chooses it; messages and the host recorded.
struct StartedTool {
    explicit StartedTool(const std::string& path, const std::string& password = "")
        : session(test::client(), {path, password}) {
        session.open();
    }
    ImportRun::Outcome run(const std::string& listPath) {
        ImportRun importRun(session, host, messages, RegionalSettings{}, 2026);
        importRun.setListPath(listPath);
        if (batchAge) importRun.setBatchAge(*batchAge);
        try {
            const auto outcome = importRun.run(session.firstGroupKey());
            added = importRun.count();
            return outcome;
        } catch (...) {
            added = importRun.count();
            throw;
        }
    }
    Session session;
    RecordingMessageBox messages;
    test::RecordingHost host;
    int added = 0;
    // 0: each product is committed before the next line is read.
    std::optional<std::chrono::milliseconds> batchAge;
};

class ImportFaultTest : public ::testing::Test {
protected:
    void SetUp() override {
        test::createDatabase(path);
        Sql setup(path);
        setup.exec("INSERT INTO STOKGRUP (KAYNO, ADI) VALUES (1, 'KAMU')");
    }

    // No barcode twice, and the number of cards and of priced cards.
    void expectEachBarcodeOnce() {
        Sql sql(path);
        EXPECT_EQ(sql.rows("SELECT BARKOD1 FROM STOK GROUP BY BARKOD1 HAVING COUNT(*) > 1"), Rows{});
    }

    TempDir dir;
    std::string path = dir.file("eczane.fdb");
    std::string listPath = dir.file("KAMUSTOK.TXT");
};

#ifndef _WIN32 // the program in a process of its own, killed or signalled
constexpr auto kChildTimeout = std::chrono::seconds(120);

// How a child import ended: its wait status, its output lines and how many
// data lines it reached.
struct ChildEnd {
    int status = -1;
    std::vector<std::string> output;
    int linesReached = 0;
};

// Runs the import in a child process and sends it the signal as soon as it
// reports that it has reached the given data line; returns once it has ended.
ChildEnd runChildAndSignalAtLine(const std::string& db, const std::string& list, int line, int signal,
                                 const std::string& password = "", bool stopHandlers = true) {
    std::vector<std::string> argv{TESVIRA_IMPORT_CHILD};
    if (!stopHandlers) argv.push_back("--without-stop-handlers");
    argv.insert(argv.end(), {db, list});
    if (!password.empty()) argv.push_back(password);
    test::ChildProcess child(argv);
    const bool reached = child.waitForLine("line " + std::to_string(line), kChildTimeout);
    if (reached) child.signal(signal);
    const std::optional<int> status = child.wait(kChildTimeout);
    EXPECT_TRUE(reached) << "the child ended before line " << line;
    EXPECT_TRUE(status.has_value()) << "the child did not end after the signal";
    return {status.value_or(-1), child.lines(), child.countLines("line ")};
}

// The kill lands while the child works on the line: before its lookup, in
// the middle of a product, or after, its batch uncommitted. A card and its
// price are committed together, so no card is ever left without its price,
// the kill loses at most the uncommitted batch, and the next run adds exactly
// what is missing.
TEST_F(ImportFaultTest, ProcessKilledMidRunLosesNothingAndALaterRunAddsExactlyTheRest) {
    const int kProducts = 20;
    test::writeList(listPath, newProducts(kProducts));
    for (int killLine : {1, 6, 13, 20}) {
        SCOPED_TRACE("killed at line " + std::to_string(killLine));
        test::createDatabase(path);
        Sql(path).exec("INSERT INTO STOKGRUP (KAYNO, ADI) VALUES (1, 'KAMU')");
        const ChildEnd end = runChildAndSignalAtLine(path, listPath, killLine, SIGKILL);
        ASSERT_TRUE(WIFSIGNALED(end.status) && WTERMSIG(end.status) == SIGKILL);

        long before = 0;
        {
            Sql sql(path);
            before = sql.count("SELECT COUNT(*) FROM STOK");
            EXPECT_LE(before, killLine);
            // Every card is complete.
            EXPECT_EQ(sql.count("SELECT COUNT(*) FROM STOKFIYAT"), before);
        }
        StartedTool again(path);
        EXPECT_EQ(again.run(listPath), ImportRun::Outcome::Completed);
        EXPECT_EQ(again.added, kProducts - before);
        EXPECT_TRUE(again.messages.messages.size() == 1); // only the final count
        expectEachBarcodeOnce();
        Sql sql(path);
        EXPECT_EQ(sql.count("SELECT COUNT(*) FROM STOK"), kProducts);
        EXPECT_EQ(sql.count("SELECT COUNT(*) FROM STOK S WHERE NOT EXISTS "
                            "(SELECT 1 FROM STOKFIYAT F WHERE F.SKOD = S.SKOD)"),
                  0);
    }
}

// A kill while hundreds of products wait uncommitted in one batch (a bound
// lengthened so that the batch grows; seen from a second connection: codes
// drawn, cards not yet visible) loses that batch as a whole and nothing
// before it: the batch that the refused price of product 50 committed stays.
// The next run adds exactly the lost products and the rest, each once, each
// with its price.
TEST_F(ImportFaultTest, KillWithABatchOfHundredsUncommittedLosesExactlyThatBatch) {
    const int kProducts = 300;
    const int kRefusedPrice = 50;
    const int kHoldAt = 220;
    std::vector<std::string> lines = newProducts(kProducts);
    lines[kRefusedPrice - 1] =
        listLine(lines[kRefusedPrice - 1].substr(0, 13), "PAHALI", "25", "8", "01.02.2008", "5000000");
    test::writeList(listPath, lines);
    test::LoopbackServer server;
    const std::string remote = server.connectionString(path);
    Sql observer(remote, server.password());
    const long codesBefore = std::stol(observer.value("SELECT GEN_ID(SKOD, 0) FROM RDB$DATABASE"));

    const std::string hold = dir.file("bekle");
    ASSERT_EQ(::mkfifo(hold.c_str(), 0600), 0);
    test::ChildProcess child({TESVIRA_IMPORT_CHILD, "--batch-age", "600000", "--hold-at", std::to_string(kHoldAt), hold,
                              remote, listPath, server.password()});
    ASSERT_TRUE(child.waitForLine("line " + std::to_string(kHoldAt), kChildTimeout));
    const long committed = observer.count("SELECT COUNT(*) FROM STOK");
    const long drawn = std::stol(observer.value("SELECT GEN_ID(SKOD, 0) FROM RDB$DATABASE")) - codesBefore;
    EXPECT_EQ(committed, kRefusedPrice);
    EXPECT_GE(drawn - committed, 100) << "the batch in progress holds fewer than 100 products";
    EXPECT_EQ(drawn, kHoldAt - 1);
    child.signal(SIGKILL);
    ASSERT_TRUE(child.wait(kChildTimeout).has_value());

    EXPECT_EQ(observer.count("SELECT COUNT(*) FROM STOK"), committed);
    EXPECT_EQ(observer.count("SELECT COUNT(*) FROM STOKFIYAT"), committed - 1);
    // A copy the server has not let go of yet keeps the next run out a moment.
    int added = -1;
    for (int attempt = 0; attempt < 20 && added < 0; ++attempt) {
        StartedTool again(remote, server.password());
        if (again.run(listPath) == ImportRun::Outcome::Completed) {
            added = again.added;
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(250));
        }
    }
    EXPECT_EQ(added, kProducts - committed);
    EXPECT_EQ(observer.count("SELECT COUNT(*) FROM STOK"), kProducts);
    EXPECT_EQ(observer.rows("SELECT BARKOD1 FROM STOK GROUP BY BARKOD1 HAVING COUNT(*) > 1"), Rows{});
    EXPECT_EQ(observer.count("SELECT COUNT(*) FROM STOK S WHERE NOT EXISTS "
                             "(SELECT 1 FROM STOKFIYAT F WHERE F.SKOD = S.SKOD)"),
              1);
}

#endif

// With the bound shortened, one run commits many times: a second connection
// sees the cards arrive in several steps while the run goes on (one commit
// at the end would show none of them).
TEST_F(ImportFaultTest, ShortenedBoundCommitsSeveralTimesDuringOneRun) {
    const int kProducts = 200;
    test::writeList(listPath, newProducts(kProducts));
    Sql observer(path);
    std::vector<long> seen;
    StartedTool tool(path);
    tool.batchAge = std::chrono::milliseconds(5);
    tool.host.onLine = [&](int) {
        const long cards = observer.count("SELECT COUNT(*) FROM STOK");
        if (seen.empty() || seen.back() != cards) seen.push_back(cards);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    };
    EXPECT_EQ(tool.run(listPath), ImportRun::Outcome::Completed);
    EXPECT_EQ(tool.added, kProducts);
    std::vector<long> during;
    for (const long cards : seen) {
        if (cards > 0 && cards < kProducts) during.push_back(cards);
    }
    EXPECT_GE(during.size(), 3u) << "cards seen during the run: " << testing::PrintToString(seen);
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
    // Each commit ends a batch of whole products: every card has its price.
    EXPECT_EQ(observer.count("SELECT COUNT(*) FROM STOKFIYAT"), kProducts);
}

#ifndef _WIN32 // the program in a process of its own, killed or signalled
// A product's card and price are one unit: a fault while the price call runs
// (the program killed, the server killed, the program killed while its server
// goes on) leaves neither of them, and the next run adds both. The price
// procedure of product 2 is held up by a trigger that waits for a row of
// SERBEST (or gives up after 5 s by the clock, however fast the machine), so
// the fault lands in the call.
struct PriceCallFault {
    const char* name;
    bool throughServer;
    bool killServer; // else the program
};

void PrintTo(const PriceCallFault& fault, std::ostream* out) { *out << fault.name; }

class KilledDuringThePriceCallTest : public ImportFaultTest, public ::testing::WithParamInterface<PriceCallFault> {};

TEST_P(KilledDuringThePriceCallTest, LeavesNeitherCardNorPriceAndTheNextRunAddsBoth) {
    {
        Sql setup(path);
        setup.exec("CREATE TABLE SERBEST (X INTEGER)");
        setup.exec(
            "CREATE TRIGGER T_FIYAT_BEKLE FOR STOKFIYAT BEFORE INSERT AS DECLARE VARIABLE T0 DATE; BEGIN "
            "T0 = CAST('NOW' AS DATE); IF (NEW.YENIFIYAT = 55.5) THEN "
            "WHILE (CAST('NOW' AS DATE) < T0 + 5.0 / 86400 AND NOT EXISTS (SELECT 1 FROM SERBEST)) DO T0 = T0; END");
    }
    test::writeList(listPath, {listLine("8691000000001", "A", "25", "8", "01.02.2008", "10"),
                               listLine("8691000000002", "B", "25", "8", "01.02.2008", "55.5"),
                               listLine("8691000000003", "C", "25", "8", "01.02.2008", "10")});
    std::unique_ptr<test::LoopbackServer> server;
    std::string db = path;
    std::string password;
    if (GetParam().throughServer) {
        server = std::make_unique<test::LoopbackServer>();
        if (!server->controllable()) GTEST_SKIP() << "TESVIRA_TEST_SERVER names a server this test may not kill";
        db = server->connectionString(path);
        password = server->password();
    }
    {
        // Each product committed before the next line: only the product in
        // the call is at stake.
        std::vector<std::string> argv{TESVIRA_IMPORT_CHILD, "--batch-age", "0", db, listPath};
        if (!password.empty()) argv.push_back(password);
        test::ChildProcess child(argv);
        ASSERT_TRUE(child.waitForLine("line 2", kChildTimeout));
        // Card 2 is inserted within milliseconds; its price call then waits.
        std::this_thread::sleep_for(std::chrono::milliseconds(700));
        if (GetParam().killServer) {
            server->kill();
        } else {
            child.signal(SIGKILL);
        }
        ASSERT_TRUE(child.wait(kChildTimeout).has_value());
    }
    if (server) server->start();
    Sql sql(db, password);
    sql.exec("INSERT INTO SERBEST (X) VALUES (1)");
    EXPECT_EQ(sql.rows("SELECT BARKOD1 FROM STOK ORDER BY BARKOD1"), (Rows{{"8691000000001"}}));
    EXPECT_EQ(sql.count("SELECT COUNT(*) FROM STOKFIYAT"), 1);

    StartedTool again(db, password);
    EXPECT_EQ(again.run(listPath), ImportRun::Outcome::Completed);
    EXPECT_EQ(again.added, 2);
    EXPECT_EQ(sql.count("SELECT COUNT(*) FROM STOK"), 3);
    EXPECT_EQ(sql.count("SELECT COUNT(*) FROM STOK S WHERE NOT EXISTS "
                        "(SELECT 1 FROM STOKFIYAT F WHERE F.SKOD = S.SKOD)"),
              0);
    EXPECT_EQ(sql.rows("SELECT BARKOD1 FROM STOK GROUP BY BARKOD1 HAVING COUNT(*) > 1"), Rows{});
}

INSTANTIATE_TEST_SUITE_P(Faults, KilledDuringThePriceCallTest,
                         ::testing::Values(PriceCallFault{"ProgramKilled", false, false},
                                           PriceCallFault{"ProgramKilledWhileItsServerGoesOn", true, false},
                                           PriceCallFault{"ServerKilled", true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// A run killed midway leaves a journal that agrees with its database up to
// the line in progress: each row is in the database as it says, and only
// the card of the line in progress may have no row yet.
TEST_F(ImportFaultTest, KilledRunsJournalAgreesWithItsDatabase) {
    const int kProducts = 30;
    std::vector<std::string> lines;
    for (int i = 1; i <= kProducts; ++i) {
        const std::string barcode = "86910000" + std::string(i < 10 ? "0000" : "000") + std::to_string(i);
        // Every fifth product is known beforehand, every seventh one's price is refused.
        lines.push_back(
            listLine(barcode, "URUN " + std::to_string(i), "25", "8", "01.02.2008", i % 7 == 0 ? "5000000" : "10"));
    }
    test::writeList(listPath, lines);
    for (int killLine : {9, 17, 24}) {
        SCOPED_TRACE("killed at line " + std::to_string(killLine));
        test::createDatabase(path);
        std::filesystem::remove_all(dir.file("Raporlar"));
        {
            Sql setup(path);
            setup.exec("INSERT INTO STOKGRUP (KAYNO, ADI) VALUES (1, 'KAMU')");
            for (int i = 5; i <= kProducts; i += 5) {
                setup.exec("INSERT INTO STOK (SKOD, BARKOD1, STOKADI) VALUES (" + std::to_string(9000 + i) + ", '" +
                           lines[i - 1].substr(0, 13) + "', 'VAR')");
            }
        }
        const ChildEnd end = runChildAndSignalAtLine(path, listPath, killLine, SIGKILL);
        ASSERT_TRUE(WIFSIGNALED(end.status) && WTERMSIG(end.status) == SIGKILL);

        const std::vector<std::string> journals = test::journalsIn(dir.file("Raporlar"));
        ASSERT_EQ(journals.size(), 1u);
        const test::JournalFile journal = test::readJournal(journals[0]);
        ASSERT_GE(journal.rows.size(), 1u);
        Sql sql(path);
        std::set<std::string> codesWithRows;
        long lastLine = 2;
        for (std::size_t r = 1; r < journal.rows.size(); ++r) {
            const std::vector<std::string>& row = journal.rows[r];
            ASSERT_EQ(row.size(), 8u);
            SCOPED_TRACE("journal line " + row[0]);
            EXPECT_EQ(std::stol(row[0]), ++lastLine);
            EXPECT_EQ(row[1], lines[lastLine - 3].substr(0, 13));
            const int product = static_cast<int>(lastLine) - 2;
            if (product % 5 == 0) {
                EXPECT_EQ(row[3], "MEVCUT");
                continue;
            }
            EXPECT_EQ(row[3], product % 7 == 0 ? "FİYAT KAYDEDİLEMEDİ" : "EKLENDİ");
            ASSERT_FALSE(row[4].empty());
            codesWithRows.insert(row[4]);
            EXPECT_EQ(sql.value("SELECT BARKOD1 FROM STOK WHERE SKOD = " + row[4]), row[1]);
            EXPECT_EQ(sql.count("SELECT COUNT(*) FROM STOKFIYAT WHERE SKOD = " + row[4]), product % 7 == 0 ? 0 : 1);
        }
        // Cards without a row: none, or those of the batch whose commit the
        // kill came just after, all of them after the last row.
        const auto cards = sql.rows("SELECT SKOD, BARKOD1 FROM STOK WHERE SKOD < 9000 ORDER BY SKOD");
        for (const auto& card : cards) {
            if (codesWithRows.count(card[0])) continue;
            int product = 0;
            for (int i = 1; i <= kProducts; ++i) {
                if (lines[i - 1].substr(0, 13) == card[1]) product = i;
            }
            EXPECT_GT(product + 2, lastLine) << "a card of a line before the last row has no row";
        }
    }
}

// The desktop session ends (SIGTERM), Ctrl-C is pressed in a terminal
// (SIGINT) or the terminal goes away (SIGHUP) while the run works: the run
// finishes the line in progress, card and price, commits and the program ends
// with 128 + the signal. Every card has its price, and a later run adds
// exactly the rest.
void expectStopAfterTheLineInProgress(const std::string& db, const std::string& password, const std::string& list,
                                      int signal, int kProducts) {
    const int kSignalLine = 5;
    test::writeList(list, newProducts(kProducts));
    const ChildEnd end = runChildAndSignalAtLine(db, list, kSignalLine, signal, password);
    ASSERT_TRUE(WIFEXITED(end.status)) << "the child did not end by itself (wait status " << end.status << ")";
    EXPECT_EQ(WEXITSTATUS(end.status), 128 + signal);
    const int reached = end.linesReached;
    EXPECT_GE(reached, kSignalLine);
    EXPECT_LT(reached, kProducts) << "the run went through the whole list";
    ASSERT_FALSE(end.output.empty());
    EXPECT_EQ(end.output.back(), "stopped " + std::to_string(reached));
    {
        Sql sql(db, password);
        EXPECT_EQ(sql.count("SELECT COUNT(*) FROM STOK"), reached);
        EXPECT_EQ(sql.count("SELECT COUNT(*) FROM STOKFIYAT"), reached);
    }
    {
        StartedTool later(db, password);
        EXPECT_EQ(later.run(list), ImportRun::Outcome::Completed);
        EXPECT_EQ(later.added, kProducts - reached);
    }
    Sql sql(db, password);
    EXPECT_EQ(sql.count("SELECT COUNT(*) FROM STOK"), kProducts);
    EXPECT_EQ(sql.count("SELECT COUNT(*) FROM STOKFIYAT"), kProducts);
    EXPECT_EQ(sql.rows("SELECT BARKOD1 FROM STOK GROUP BY BARKOD1 HAVING COUNT(*) > 1"), Rows{});
}

class SignalMidRunTest : public ImportFaultTest, public ::testing::WithParamInterface<int> {};

TEST_P(SignalMidRunTest, FinishesTheLineInProgressThenStops) {
    expectStopAfterTheLineInProgress(path, "", listPath, GetParam(), 80);
}

INSTANTIATE_TEST_SUITE_P(Signals, SignalMidRunTest, ::testing::Values(SIGTERM, SIGINT, SIGHUP),
                         [](const auto& info) { return std::string(sigabbrev_np(info.param)); });

TEST_F(ImportFaultTest, SignalMidRunThroughTheServerFinishesTheLineInProgressThenStops) {
    test::LoopbackServer server;
    expectStopAfterTheLineInProgress(server.connectionString(path), server.password(), listPath, SIGTERM, 60);
}

// The client library has signal handlers of its own, which would shut down
// every attachment under the run ("connection shutdown") and could leave a
// card without its price. It is told never to do that: in a program that
// leaves the signal to the library, the run goes on to the end.
TEST_F(ImportFaultTest, ClientLibraryNeverShutsDownTheConnectionOnASignal) {
    const int kProducts = 100;
    test::writeList(listPath, newProducts(kProducts));
    const ChildEnd end = runChildAndSignalAtLine(path, listPath, 5, SIGTERM, "", false);
    ASSERT_TRUE(WIFEXITED(end.status)) << "wait status " << end.status;
    EXPECT_EQ(WEXITSTATUS(end.status), 0);
    ASSERT_FALSE(end.output.empty());
    EXPECT_EQ(end.output.back(), "count " + std::to_string(kProducts));
    Sql sql(path);
    EXPECT_EQ(sql.count("SELECT COUNT(*) FROM STOK"), kProducts);
    EXPECT_EQ(sql.count("SELECT COUNT(*) FROM STOKFIYAT"), kProducts);
}

#endif

// The pharmacy's server goes down while the run works through a server
// connection: the run leaves with the client's error, every card committed
// before stays once, and after the server is back a new start adds the rest.
TEST_F(ImportFaultTest, ServerStoppedMidRunKeepsWhatWasCommittedAndALaterRunAddsTheRest) {
    const int kProducts = 12;
    test::writeList(listPath, newProducts(kProducts));
    test::LoopbackServer server;
    if (!server.controllable()) GTEST_SKIP() << "TESVIRA_TEST_SERVER names a server this test may not stop";
    const std::string remote = server.connectionString(path);
    int injected = 0;
    for (int stopAtLine : {3, 8}) {
        SCOPED_TRACE("server stopped at line " + std::to_string(stopAtLine));
        StartedTool tool(remote, server.password());
        // Each product committed before the next line: what the server had
        // committed stays.
        tool.batchAge = std::chrono::milliseconds(0);
        tool.host.onLine = [&](int line) {
            if (line == stopAtLine) {
                server.stop();
                ++injected;
            }
        };
        std::string failure;
        try {
            tool.run(listPath);
        } catch (const DbError& error) {
            failure = error.what();
        }
        EXPECT_FALSE(failure.empty()) << "the run did not notice the server going down";
        EXPECT_FALSE(tool.host.closed);
        server.start();
        Sql sql(remote, server.password());
        EXPECT_EQ(sql.count("SELECT COUNT(*) FROM STOK"), stopAtLine - 1);
    }
    EXPECT_EQ(injected, 2);
    {
        StartedTool later(remote, server.password());
        EXPECT_EQ(later.run(listPath), ImportRun::Outcome::Completed);
        EXPECT_EQ(later.added, kProducts - 7);
    }
    Sql sql(remote, server.password());
    EXPECT_EQ(sql.count("SELECT COUNT(*) FROM STOK"), kProducts);
    EXPECT_EQ(sql.count("SELECT COUNT(*) FROM STOKFIYAT"), kProducts);
    EXPECT_EQ(sql.rows("SELECT BARKOD1 FROM STOK GROUP BY BARKOD1 HAVING COUNT(*) > 1"), Rows{});
}

// Another user's open transaction has changed the group row that adding a card
// touches; the line fails at once with its own message and the run goes on.
TEST_F(ImportFaultTest, RecordLockedByAnotherUserFailsOnlyThatLine) {
    Sql(path).exec(
        "CREATE TRIGGER STOK_GRUP_SAYAC FOR STOK AFTER INSERT AS BEGIN "
        "UPDATE STOKGRUP SET KARORAN = KARORAN WHERE KAYNO = NEW.STOKGRUP; END");
    test::writeList(listPath, newProducts(4));
    Sql other(path);
    std::unique_ptr<Statement> hold;
    StartedTool tool(path);
    // The group row that the first card's trigger changed is free once that
    // card is committed, before line 2.
    tool.batchAge = std::chrono::milliseconds(0);
    tool.host.onLine = [&](int line) {
        if (line == 2) {
            other.transaction().ensureActive();
            hold = std::make_unique<Statement>(other.transaction());
            hold->setSql("UPDATE STOKGRUP SET ADI = 'KAMU' WHERE KAYNO = 1");
            hold->execute();
        } else if (line == 3) {
            hold.reset();
            other.transaction().rollback();
        }
    };
    EXPECT_EQ(tool.run(listPath), ImportRun::Outcome::Completed);
    EXPECT_EQ(tool.added, 3);
    ASSERT_EQ(tool.messages.messages.size(), 2u);
    EXPECT_EQ(tool.messages.messages[0].title, "Dikkat");
    EXPECT_EQ(tool.messages.messages[0].text.rfind("Stok Kartı Kaydedilemedi\r", 0), 0u);
    EXPECT_NE(tool.messages.messages[0].text.find("concurrent"), std::string::npos) << tool.messages.messages[0].text;
    Sql sql(path);
    EXPECT_EQ(sql.rows("SELECT BARKOD1 FROM STOK ORDER BY BARKOD1"),
              (Rows{{"8691000000001"}, {"8691000000003"}, {"8691000000004"}}));

    StartedTool later(path);
    later.run(listPath);
    EXPECT_EQ(later.added, 1);
    expectEachBarcodeOnce();
}

// A database set read-only (as a copy for reports may be) takes no card.
TEST_F(ImportFaultTest, ReadOnlyDatabaseGivesAClearErrorAndWritesNothing) {
    test::writeList(listPath, newProducts(3));
    ASSERT_NO_THROW(test::runGfix(path, {"-mode", "read_only"}));
    std::string failure;
    try {
        StartedTool tool(path);
        tool.run(listPath);
        for (const auto& m : tool.messages.messages) failure += m.text + "\n";
    } catch (const Error& error) {
        failure = error.what();
    }
    EXPECT_NE(failure.find("read-only"), std::string::npos) << failure;
    ASSERT_NO_THROW(test::runGfix(path, {"-mode", "read_write"}));
    EXPECT_EQ(Sql(path).count("SELECT COUNT(*) FROM STOK"), 0);
}

#ifndef _WIN32 // a small tmpfs; locks of Linux programs (Windows' share rule between two
// processes: platform_windows_tests)
// The database grows on a disk that fills up: a failure of the database as a
// whole, not of a line, so the run stops at once with one report instead of
// one box per line; its count is what the database got, every card that made
// it in is complete, and after space is freed a later run adds exactly the
// rest.
TEST_F(ImportFaultTest, FullDiskStopsCleanlyAndALaterRunAddsTheRest) {
    TempDir small;
    if (::mount("tmpfs", small.path().c_str(), "tmpfs", 0, "size=6m") != 0) {
        GTEST_SKIP() << "cannot mount a small tmpfs here (" << std::strerror(errno)
                     << "); the full-disk case needs a size-limited folder";
    }
    struct Unmount {
        std::string at;
        ~Unmount() { ::umount2(at.c_str(), MNT_DETACH); }
    } unmount{small.path().string()};

    const std::string db = small.file("eczane.fdb");
    std::filesystem::copy_file(path, db);
    const int kProducts = 4000;
    const int kFullAtLine = 50;
    std::vector<std::string> lines;
    for (int i = 1; i <= kProducts; ++i) {
        lines.push_back(
            listLine("8692" + std::to_string(100000000 + i), std::string(50, 'N'), "25", "8", "01.02.2008", "10"));
    }
    test::writeList(listPath, lines);

    // Another program fills the disk while the run is at the given line.
    const std::string filler = small.file("filler");
    auto fillDisk = [&] {
        std::ofstream fill(filler, std::ios::binary);
        const std::string block(4096, 'x');
        while (fill.write(block.data(), static_cast<std::streamsize>(block.size()))) {
        }
    };

    bool stopped = false;
    int added = 0;
    {
        StartedTool tool(db);
        tool.host.onLine = [&](int line) {
            if (line == kFullAtLine) fillDisk();
        };
        try {
            tool.run(listPath);
        } catch (const Error& error) {
            stopped = true;
            // The client names the failed write.
            EXPECT_NE(std::string(error.what()).find("No space left on device"), std::string::npos) << error.what();
        }
        EXPECT_TRUE(stopped) << "the disk never filled up, or the run went on: " << tool.added << " cards added";
        EXPECT_EQ(tool.messages.messages.size(), 0u) << "the full disk was reported line by line";
        // The batch in progress is lost as a whole; the count is of what was
        // committed before it.
        EXPECT_LT(tool.added, kProducts);
        added = tool.added;
    }
    std::filesystem::remove(filler);
    {
        Sql sql(db);
        EXPECT_EQ(sql.count("SELECT COUNT(*) FROM STOK"), added) << "the count is not what the database got";
        EXPECT_EQ(sql.count("SELECT COUNT(*) FROM STOKFIYAT"), added);
    }

    StartedTool later(db);
    EXPECT_EQ(later.run(listPath), ImportRun::Outcome::Completed);
    Sql sql(db);
    EXPECT_EQ(sql.count("SELECT COUNT(*) FROM STOK"), kProducts);
    EXPECT_EQ(sql.rows("SELECT BARKOD1 FROM STOK GROUP BY BARKOD1 HAVING COUNT(*) > 1"), Rows{});
    EXPECT_EQ(sql.count("SELECT COUNT(*) FROM STOK WHERE STOKADI IS NULL OR STOKGRUP IS NULL OR SATIS IS NULL"), 0);
}

// Another program holds the list locked for writing while the run wants it.
TEST_F(ImportFaultTest, ListLockedByAnotherProgramIsReportedAndNothingWritten) {
    test::writeList(listPath, newProducts(2));
    const std::string ready = dir.file("locked");
    // Each holds its lock, then marks that it does by creating the file
    // `ready`, and waits; the paths reach it as arguments.
    const struct {
        const char* what;
        std::vector<std::string> argv;
    } cases[] = {
        {"flock", {"flock", "-x", listPath, "sh", "-c", "touch \"$1\" && exec sleep 30", "sh", ready}},
        {"POSIX lock",
         {"python3", "-c",
          "import fcntl, pathlib, sys, time\n"
          "f = open(sys.argv[1], 'r+')\n"
          "fcntl.lockf(f, fcntl.LOCK_EX)\n"
          "pathlib.Path(sys.argv[2]).touch()\n"
          "time.sleep(30)\n",
          listPath, ready}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove(ready);
        test::ChildProcessOptions wholeGroup;
        wholeGroup.ownProcessGroup = true;
        auto holder = std::make_unique<test::ChildProcess>(c.argv, wholeGroup);
        for (int wait = 0; wait < 500 && !std::filesystem::exists(ready); ++wait) ::usleep(10000);
        ASSERT_TRUE(std::filesystem::exists(ready)) << "the other program did not take its lock";
        StartedTool tool(path);
        EXPECT_EQ(tool.run(listPath), ImportRun::Outcome::Refused);
        holder.reset(); // killed, with everything it started
        ASSERT_EQ(tool.messages.messages.size(), 1u);
        EXPECT_EQ(tool.messages.messages[0].text,
                  "KAMUSTOK.TXT Dosyası Açılamadı, İşlem Devam Edemez\r"
                  "Dosya Başka Bir Programda Yazılmak Üzere Açık; O Program Dosyayı Kapattıktan Sonra Tekrar "
                  "Deneyiniz");
        EXPECT_EQ(Sql(path).count("SELECT COUNT(*) FROM STOK"), 0);
    }
}

#endif

// Lists no export program would write: nothing crashes, every card written is
// whole, and a second run over the same bytes adds nothing.
TEST_F(ImportFaultTest, BadListsNeverCrashNorAddACardTwice) {
    std::mt19937 random(20261215);
    auto randomBytes = [&](std::size_t size) {
        std::string bytes(size, '\0');
        for (char& c : bytes) c = static_cast<char>(random() & 0xFF);
        return bytes;
    };
    struct Case {
        const char* what;
        std::string content;
    };
    std::vector<Case> cases;
    cases.push_back({"random bytes", randomBytes(64 * 1024)});
    cases.push_back({"a 50 MB line", "H1\r\nH2\r\n" + listLine("8693000000001", "UZUN", "25", "8", "01.02.2008", "10") +
                                         std::string(50u << 20, 'Z') + "\r\n" +
                                         listLine("8693000000002", "SONRAKI", "25", "8", "01.02.2008", "10") + "\r\n"});
    std::string nul = listLine(
        "869\0"
        "400000001",
        "NUL", "25", "8", "01.02.2008", "10");
    nul[3] = '\0';
    std::string nulName = listLine("8694000000002", "AD", "25", "8", "01.02.2008", "10");
    nulName[16] = '\0';
    cases.push_back({"NUL bytes", "H1\nH2\n" + nul + "\n" + nulName + "\n" + std::string(200, '\0') + "\n"});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        test::createDatabase(path);
        Sql(path).exec("INSERT INTO STOKGRUP (KAYNO, ADI) VALUES (1, 'KAMU')");
        std::ofstream(listPath, std::ios::binary | std::ios::trunc) << c.content;
        long afterFirst = 0;
        for (int pass = 0; pass < 2; ++pass) {
            StartedTool tool(path);
            try {
                tool.run(listPath);
            } catch (const Error& error) {
                ADD_FAILURE() << "pass " << pass << " stopped: " << error.what();
            }
            Sql sql(path);
            const long cards = sql.count("SELECT COUNT(*) FROM STOK");
            if (pass == 0) {
                EXPECT_EQ(cards, tool.added);
                afterFirst = cards;
            } else {
                EXPECT_EQ(tool.added, 0);
                EXPECT_EQ(cards, afterFirst);
            }
            EXPECT_EQ(sql.count("SELECT COUNT(*) FROM STOK WHERE STOKGRUP IS NULL OR SATIS IS NULL"), 0);
        }
        expectEachBarcodeOnce();
    }
}

// Columns narrower than the list's: a name too long for STOKADI fails its line
// with the insert's message; a barcode too long for BARKOD1 cannot even be
// looked up, and the lookup's error stops the run, as any lookup failure does.
TEST_F(ImportFaultTest, ValuesLongerThanTheirColumns) {
    {
        Sql setup(path);
        setup.exec("ALTER TABLE STOK ADD KISA_AD VARCHAR(10)");
        setup.exec("ALTER TABLE STOK ALTER COLUMN STOKADI TO UZUN_AD");
        setup.exec("ALTER TABLE STOK ALTER COLUMN KISA_AD TO STOKADI");
    }
    test::writeList(listPath, {listLine("8695000000001", "BU AD ON KARAKTERDEN UZUN", "25", "8", "01.02.2008", "10"),
                               listLine("8695000000002", "KISA", "25", "8", "01.02.2008", "10")});
    {
        StartedTool tool(path);
        EXPECT_EQ(tool.run(listPath), ImportRun::Outcome::Completed);
        EXPECT_EQ(tool.added, 1);
        ASSERT_EQ(tool.messages.messages.size(), 2u);
        EXPECT_EQ(tool.messages.messages[0].text.rfind("Stok Kartı Kaydedilemedi\r", 0), 0u);
        EXPECT_NE(tool.messages.messages[0].text.find("truncation"), std::string::npos);
    }

    test::createDatabase(path);
    {
        Sql setup(path);
        setup.exec("INSERT INTO STOKGRUP (KAYNO, ADI) VALUES (1, 'KAMU')");
        setup.exec("DROP INDEX IX_STOK_BARKOD1");
        setup.exec("ALTER TABLE STOK ALTER COLUMN BARKOD1 TO ESKI_BARKOD1");
        setup.exec("ALTER TABLE STOK ADD BARKOD1 VARCHAR(10)");
    }
    test::writeList(listPath, {listLine("8695", "KISA BARKOD", "25", "8", "01.02.2008", "10"),
                               listLine("8695000000009", "UZUN BARKOD", "25", "8", "01.02.2008", "10")});
    StartedTool tool(path);
    try {
        tool.run(listPath);
        ADD_FAILURE() << "the run went past a barcode it could not look up";
    } catch (const DbError& error) {
        EXPECT_NE(std::string(error.what()).find("truncation"), std::string::npos) << error.what();
    }
    EXPECT_FALSE(tool.host.closed);
    EXPECT_EQ(Sql(path).rows("SELECT BARKOD1 FROM STOK"), (Rows{{"8695"}}));
}

} // namespace
} // namespace tesvira
