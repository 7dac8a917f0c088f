// Two copies of the tool importing into one database through a server, as two
// PCs of a pharmacy would: while one runs, the other is refused at once and
// writes nothing; once the first has ended, by finishing or by being killed,
// the other adds exactly what is missing, and no barcode is ever added twice.
// Meanwhile other users of the database read and write as usual.
#include "dbaccess/ImportGuard.h"
#include "support/LoopbackServer.h"
#include "support/PharmacyDatabase.h"
#include "support/StockListWriter.h"
#include "ImportChild.h"

#include <gtest/gtest.h>

#include <chrono>
#include <sys/wait.h>
#include <thread>

namespace tesvira {
namespace {

using test::ImportChild;
using test::Sql;
using test::TempDir;
using Lines = std::vector<std::string>;
using Rows = std::vector<std::vector<std::string>>;

// The refusal as import_child prints its message box.
const std::string kRefusal =
    "message Dikkat: Bu Veritabanında Başka Bir Güncelleme İşlemi Sürüyor\\rO İşlem Bittikten Sonra Tekrar Deneyiniz";

constexpr int kProducts = 20;
// The first copy holds when it reaches this line: the cards of the lines
// before it are in, with their prices.
constexpr int kHoldAt = 6;

class ConcurrentImportTest : public ::testing::Test {
protected:
    void SetUp() override {
        test::createDatabase(path);
        Sql(path).exec("INSERT INTO STOKGRUP (KAYNO, ADI) VALUES (1, 'KAMU')");
        test::writeList(listPath, test::newProducts(kProducts));
    }

    Lines copyArguments(int holdAt = 0) const {
        Lines arguments{remote, listPath, "--password", server.password()};
        if (holdAt > 0) {
            arguments.push_back("--hold-at");
            arguments.push_back(std::to_string(holdAt));
        }
        return arguments;
    }

    // Cards, price records and the stock code generator.
    Rows catalogueState() {
        return Sql(remote, server.password())
            .rows("SELECT (SELECT COUNT(*) FROM STOK), (SELECT COUNT(*) FROM STOKFIYAT), GEN_ID(SKOD, 0) "
                  "FROM RDB$DATABASE");
    }

    void expectEveryProductOnceWithItsPrice() {
        Sql sql(remote, server.password());
        EXPECT_EQ(sql.rows("SELECT BARKOD1 FROM STOK GROUP BY BARKOD1 HAVING COUNT(*) > 1"), Rows{});
        EXPECT_EQ(sql.count("SELECT COUNT(*) FROM STOK"), kProducts);
        EXPECT_EQ(sql.count("SELECT COUNT(*) FROM STOKFIYAT"), kProducts);
    }

    TempDir dir;
    std::string path = dir.file("eczane.fdb");
    std::string listPath = dir.file("KAMUSTOK.TXT");
    test::LoopbackServer server;
    std::string remote = server.connectionString(path);
};

// The last two lines a copy prints: its outcome and its count.
Lines outcome(const Lines& printed) {
    return printed.size() < 2 ? printed : Lines(printed.end() - 2, printed.end());
}

enum class FirstCopyEnds { Finishing, KilledWithSigkill };

class ConcurrentImportEndTest : public ConcurrentImportTest,
                                public ::testing::WithParamInterface<FirstCopyEnds> {};

TEST_P(ConcurrentImportEndTest, SecondCopyIsRefusedWhileTheFirstRunsAndThenAddsExactlyTheRest) {
    ImportChild first(copyArguments(kHoldAt));
    ASSERT_TRUE(first.readUntil("line " + std::to_string(kHoldAt)));
    const Rows before = catalogueState();
    ASSERT_EQ(before[0][0], std::to_string(kHoldAt - 1));

    // The first copy stays where it is until it is told to go on, so a second
    // copy that waited for it would never end (the child's hang guard would
    // fail the test): the refusal comes without waiting, before a line is read.
    {
        ImportChild second(copyArguments());
        EXPECT_EQ(second.readRest(), (Lines{kRefusal, "outcome refused", "count 0"}));
        const int status = second.wait();
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    }
    EXPECT_EQ(catalogueState(), before);

    if (GetParam() == FirstCopyEnds::Finishing) {
        first.send("go");
        EXPECT_EQ(outcome(first.readRest()), (Lines{"outcome completed", "count " + std::to_string(kProducts)}));
        EXPECT_TRUE(WIFEXITED(first.wait()));
    } else {
        first.kill();
        EXPECT_TRUE(WIFSIGNALED(first.wait()));
        // The server ends the killed copy's attachment, and with it the guard,
        // once it notices that the connection is gone.
        Database probe(test::client(), {remote, server.password()});
        const auto deadline = std::chrono::steady_clock::now() + ImportChild::kHangGuard;
        while (!ImportGuard(probe).held()) {
            ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the killed copy's guard never ended";
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
    const long afterFirst = std::stol(catalogueState()[0][0]);

    ImportChild again(copyArguments());
    const Lines printed = again.readRest();
    EXPECT_EQ(outcome(printed), (Lines{"outcome completed", "count " + std::to_string(kProducts - afterFirst)}));
    Lines messages;
    for (const auto& line : printed) {
        if (line.rfind("message", 0) == 0) messages.push_back(line);
    }
    EXPECT_EQ(messages, (Lines{"message Bilgi: Güncelleme İşlemi Tamamlandı\\rEklenen Ürün Adedi : " +
                               std::to_string(kProducts - afterFirst)}));
    expectEveryProductOnceWithItsPrice();
}

INSTANTIATE_TEST_SUITE_P(FirstCopy, ConcurrentImportEndTest,
                         ::testing::Values(FirstCopyEnds::Finishing, FirstCopyEnds::KilledWithSigkill),
                         [](const ::testing::TestParamInfo<FirstCopyEnds>& info) {
                             return info.param == FirstCopyEnds::Finishing ? "Finishing" : "KilledWithSigkill";
                         });

// While a copy imports, another program reads the group table even with the
// strictest isolation, reads the stock table without record versions, and
// changes and adds stock groups without waiting; the import goes on unhindered.
TEST_F(ConcurrentImportTest, OtherUsersReadAndWriteWhileACopyImports) {
    ImportChild first(copyArguments(kHoldAt));
    ASSERT_TRUE(first.readUntil("line " + std::to_string(kHoldAt)));

    test::runIsql("CONNECT '" + remote + "' USER 'SYSDBA' PASSWORD '" + server.password() + "';\n"
                  "SET TRANSACTION READ ONLY NO WAIT ISOLATION LEVEL SNAPSHOT TABLE STABILITY;\n"
                  "SELECT COUNT(*) FROM STOKGRUP;\n"
                  "COMMIT;\n"
                  "SET TRANSACTION READ ONLY NO WAIT ISOLATION LEVEL READ COMMITTED NO RECORD_VERSION;\n"
                  "SELECT COUNT(*) FROM STOKGRUP;\n"
                  "SELECT COUNT(*) FROM STOK;\n"
                  "COMMIT;\n"
                  "SET TRANSACTION READ WRITE NO WAIT ISOLATION LEVEL SNAPSHOT;\n"
                  "UPDATE STOKGRUP SET ADI = 'KAMU 2' WHERE KAYNO = 1;\n"
                  "INSERT INTO STOKGRUP (KAYNO, ADI) VALUES (2, 'YENI');\n"
                  "COMMIT;\n");

    first.send("go");
    EXPECT_EQ(outcome(first.readRest()), (Lines{"outcome completed", "count " + std::to_string(kProducts)}));
    EXPECT_TRUE(WIFEXITED(first.wait()));
    expectEveryProductOnceWithItsPrice();
    EXPECT_EQ(Sql(remote, server.password()).rows("SELECT KAYNO, ADI FROM STOKGRUP ORDER BY KAYNO"),
              (Rows{{"1", "KAMU 2"}, {"2", "YENI"}}));
}

} // namespace
} // namespace tesvira
