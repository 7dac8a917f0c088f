// A fault campaign over a real server: the command line imports a list of new
// products through the private loopback server, and at a random moment (from a
// fixed seed) the program is killed, the server is killed, or the server stops
// answering and the program is asked to stop. A run to the end follows. Then
// every barcode is in the catalogue once, every card whose line asks for a
// price has it, and no summary counts more cards than the database got.
#include "support/ChildProcess.h"
#include "support/LoopbackServer.h"
#include "support/Sql.h"
#include "support/StockListWriter.h"
#include "support/SummaryLine.h"
#include "support/TempDir.h"
#include "support/TestDatabase.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <random>
#include <thread>

#ifndef TESVIRA_PROGRAM
#error "TESVIRA_PROGRAM must name the tesvira executable"
#endif

namespace tesvira {
namespace {

namespace fs = std::filesystem;
using test::listLine;
using test::Sql;
using Rows = std::vector<std::vector<std::string>>;

constexpr auto kTimeout = std::chrono::seconds(120);
// Enough for a run of a few seconds through the server, several batches'
// commits, so that every moment of the faults falls within it.
constexpr int kProducts = 6000;
constexpr unsigned kSeed = 20261215;

enum class Fault { ProgramKilled, ServerKilled, ServerPausedThenStopRequested };

const char* nameOf(Fault fault) {
    switch (fault) {
    case Fault::ProgramKilled:
        return "program killed";
    case Fault::ServerKilled:
        return "server killed";
    case Fault::ServerPausedThenStopRequested:
        return "server paused, then SIGTERM";
    }
    return "";
}

// Every seventh product asks for no price (a price of 0).
bool asksForAPrice(int product) { return product % 7 != 0; }

std::string barcodeOf(int product) {
    const std::string digits = std::to_string(product);
    return "86930000" + std::string(5 - digits.size(), '0') + digits;
}

class FaultCampaign : public ::testing::Test {
protected:
    void SetUp() override {
        if (!server.controllable()) GTEST_SKIP() << "TESVIRA_TEST_SERVER names a server this test may not kill";
        fs::create_directories(bin);
        fs::copy_file(TESVIRA_PROGRAM, program);
        std::ofstream(passwordFile) << server.password() << "\n";
        ::chmod(passwordFile.c_str(), 0600);
        std::vector<std::string> lines;
        for (int product = 1; product <= kProducts; ++product) {
            lines.push_back(listLine(barcodeOf(product), "URUN " + std::to_string(product), "25", "8", "01.02.2008",
                                     asksForAPrice(product) ? "10" : "0"));
        }
        test::writeList(listPath, lines);
    }

    // A fresh database for a trial, named in tesvira.ini through the server.
    std::string freshDatabase(int trial) {
        const std::string file = dir.file("eczane-" + std::to_string(trial) + ".fdb");
        test::createDatabase(file);
        const std::string remote = server.connectionString(file);
        Sql(remote, server.password()).exec("INSERT INTO STOKGRUP (KAYNO, ADI) VALUES (1, 'KAMU')");
        std::ofstream(bin / "tesvira.ini", std::ios::binary | std::ios::trunc) << "[database]\npath=" << remote << "\n";
        return remote;
    }

    std::unique_ptr<test::ChildProcess> startImport(const std::string& errPath) {
        test::ChildProcessOptions options;
        const int errors = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        options.standardError = errors;
        options.environment = {
            "DISPLAY=", "WAYLAND_DISPLAY=", "QT_QPA_PLATFORM=", "HOME=" + (dir.path() / "ev").string()};
        auto child =
            std::make_unique<test::ChildProcess>(std::vector<std::string>{program, "--import", "--group", "1", "--list",
                                                                          listPath, "--password-file", passwordFile},
                                                 options);
        ::close(errors);
        return child;
    }

    // The count of added cards of the summary line the run ended with;
    // nothing when it printed none.
    static std::optional<long> addedOf(const test::ChildProcess& child) {
        if (child.lines().empty()) return std::nullopt;
        const auto values = test::summaryValues(child.lines().back());
        if (!values) return std::nullopt;
        return std::stol((*values)[0]);
    }

    test::LoopbackServer server;
    test::TempDir dir;
    fs::path bin = dir.path() / "bin";
    std::string program = (bin / "tesvira").string();
    std::string listPath = dir.file("KAMUSTOK.TXT");
    std::string passwordFile = dir.file("sifre");
};

TEST_F(FaultCampaign, EveryProductOnceWithItsPriceAndNoSummaryCountsMoreThanTheDatabaseGot) {
    const Fault faults[] = {Fault::ProgramKilled, Fault::ServerKilled,
                            Fault::ProgramKilled, Fault::ServerPausedThenStopRequested,
                            Fault::ServerKilled,  Fault::ProgramKilled};
    std::mt19937 random(kSeed);
    std::uniform_int_distribution<int> moment(150, 1200);
    int trial = 0;
    for (const Fault fault : faults) {
        ++trial;
        const int afterMs = moment(random);
        SCOPED_TRACE("trial " + std::to_string(trial) + ": " + nameOf(fault) + " after " + std::to_string(afterMs) +
                     " ms");
        const std::string remote = freshDatabase(trial);

        auto faulted = startImport(dir.file("stderr-" + std::to_string(trial)));
        std::this_thread::sleep_for(std::chrono::milliseconds(afterMs));
        switch (fault) {
        case Fault::ProgramKilled:
            faulted->signal(SIGKILL);
            ASSERT_TRUE(faulted->wait(kTimeout));
            break;
        case Fault::ServerKilled:
            server.kill();
            ASSERT_TRUE(faulted->wait(kTimeout));
            server.start();
            break;
        case Fault::ServerPausedThenStopRequested: {
            server.pause();
            faulted->signal(SIGTERM);
            const std::optional<int> status = faulted->wait(kTimeout);
            server.resume();
            ASSERT_TRUE(status && WIFEXITED(*status));
            EXPECT_EQ(WEXITSTATUS(*status), 128 + SIGTERM);
            EXPECT_TRUE(addedOf(*faulted)) << "no summary when the stop deadline ended the program";
            break;
        }
        }

        Sql sql(remote, server.password());
        const long afterFault = sql.count("SELECT COUNT(*) FROM STOK");
        if (const std::optional<long> added = addedOf(*faulted)) {
            EXPECT_LE(*added, afterFault) << "the faulted run counted cards the database did not get";
        }
        // Every card is whole at every moment: none lacks a price its line
        // asks for.
        const Rows cards = sql.rows(
            "SELECT S.BARKOD1, (SELECT COUNT(*) FROM STOKFIYAT F WHERE F.SKOD = S.SKOD) FROM STOK S ORDER BY 1");
        for (const auto& card : cards) {
            const int product = std::stoi(card[0].substr(8));
            EXPECT_EQ(card[1], asksForAPrice(product) ? "1" : "0") << "after the fault, card " << card[0];
        }

        // The run to the end; a copy the server has not let go of yet keeps
        // it waiting a moment.
        std::unique_ptr<test::ChildProcess> rerun;
        for (int attempt = 0; attempt < 20; ++attempt) {
            rerun = startImport(dir.file("stderr-rerun-" + std::to_string(trial)));
            const std::optional<int> status = rerun->wait(kTimeout);
            ASSERT_TRUE(status && WIFEXITED(*status));
            if (WEXITSTATUS(*status) == 0) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(250));
        }
        const std::optional<long> rerunAdded = addedOf(*rerun);
        ASSERT_TRUE(rerunAdded) << "the run to the end did not complete";
        EXPECT_EQ(*rerunAdded, kProducts - afterFault);

        EXPECT_EQ(sql.count("SELECT COUNT(*) FROM STOK"), kProducts);
        EXPECT_EQ(sql.rows("SELECT BARKOD1 FROM STOK GROUP BY BARKOD1 HAVING COUNT(*) > 1"), Rows{});
        const Rows unpriced = sql.rows(
            "SELECT S.BARKOD1 FROM STOK S WHERE NOT EXISTS (SELECT 1 FROM STOKFIYAT F WHERE F.SKOD = S.SKOD) "
            "ORDER BY 1");
        Rows expectedUnpriced;
        for (int product = 1; product <= kProducts; ++product) {
            if (!asksForAPrice(product)) expectedUnpriced.push_back({barcodeOf(product)});
        }
        EXPECT_EQ(unpriced, expectedUnpriced);
        std::printf("trial %d: %s after %d ms: %ld of %d cards before the run to the end\n", trial, nameOf(fault),
                    afterMs, afterFault, kProducts);
    }
}

} // namespace
} // namespace tesvira
