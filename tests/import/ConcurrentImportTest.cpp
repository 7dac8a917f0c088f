// Two copies of the tool importing into one database through a server, as two
// PCs of a pharmacy would: while one runs, the other is refused at once, names
// the first, and writes nothing; once the first has ended, by finishing or by
// being killed, the other adds exactly what is missing, and no barcode is ever
// added twice. A first copy whose run waits keeps its lease and is never
// ended; one that stopped answering is ended, exactly its two connections, and
// the next copy adds the rest. Meanwhile other users of the database read and
// write as usual.
#include "dbaccess/ImportGuard.h"

#include "support/ChildProcess.h"
#include "support/FirebirdTools.h"
#include "support/LoopbackServer.h"
#include "support/Sql.h"
#include "support/StockListWriter.h"
#include "support/TempDir.h"
#include "support/TestDatabase.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <stdexcept>
#include <thread>

namespace tesvira {
namespace {

using test::ChildProcess;
using test::Sql;
using test::TempDir;
using Lines = std::vector<std::string>;
using Rows = std::vector<std::vector<std::string>>;

// Only against a hang: no wait of these tests takes this long.
constexpr std::chrono::seconds kHangGuard{120};

// The refusal as import_child prints its message box; a third line names the
// copy that holds the guard.
const std::string kRefusal =
    "message Dikkat: Bu Veritabanında Başka Bir Güncelleme İşlemi Sürüyor\\rO İşlem Bittikten Sonra Tekrar Deneyiniz";

// Short lease times for the tests of live and abandoned holders: renewed
// every 100 ms, stale after 1 s; the claims come long after that.
const Lines kShortLease{"--lease", "100", "1000"};
constexpr std::chrono::seconds kWellPastTheStaleLimit{3};

const std::string kMarkersSql = std::string(
                                    "SELECT MON$ATTACHMENT_ID, MON$VARIABLE_VALUE FROM MON$CONTEXT_VARIABLES "
                                    "WHERE MON$VARIABLE_NAME = '") +
                                ImportGuard::kMarkerName + "'";
const std::string kUserAttachmentsSql =
    "SELECT MON$ATTACHMENT_ID FROM MON$ATTACHMENTS WHERE MON$SYSTEM_FLAG = 0 ORDER BY MON$ATTACHMENT_ID";

// This computer's name, as a connection from here gives it to the server.
std::string hostName() {
    char name[256] = {};
    if (::gethostname(name, sizeof name - 1) != 0) throw std::runtime_error("gethostname");
    return name;
}

// The data attachment a probe's guard names: its lease never goes stale, so
// it ends nothing.
constexpr std::int64_t kStandInDataAttachment = 999999;

constexpr int kProducts = 20;
// The first copy holds when it reaches this line: the cards of the lines
// before it are in, with their prices.
constexpr int kHoldAt = 6;

// The named pipe a held import_child waits on. It is open here for reading
// and writing from the start, so the child's opening never blocks and the
// child goes on once a byte is written.
class HoldPipe {
public:
    explicit HoldPipe(std::string path) : path_(std::move(path)) {
        if (::mkfifo(path_.c_str(), 0600) != 0) throw std::runtime_error("mkfifo " + path_);
        fd_ = ::open(path_.c_str(), O_RDWR | O_CLOEXEC);
        if (fd_ < 0) throw std::runtime_error("open " + path_);
    }
    ~HoldPipe() { ::close(fd_); }
    HoldPipe(const HoldPipe&) = delete;
    HoldPipe& operator=(const HoldPipe&) = delete;

    const std::string& path() const { return path_; }
    void letGo() {
        if (::write(fd_, "g", 1) != 1) throw std::runtime_error("write " + path_);
    }

private:
    std::string path_;
    int fd_ = -1;
};

class ConcurrentImportTest : public ::testing::Test {
protected:
    void SetUp() override {
        test::createDatabase(path);
        Sql(path).exec("INSERT INTO STOKGRUP (KAYNO, ADI) VALUES (1, 'KAMU')");
        test::writeList(listPath, test::newProducts(kProducts));
    }

    // A copy of the tool, held at kHoldAt on the hold pipe when one is given,
    // with the given options. A held copy commits each product before its
    // next line, so that what it added before the hold is in and its
    // transaction holds nothing while it waits.
    std::unique_ptr<ChildProcess> startCopy(const HoldPipe* hold = nullptr, const Lines& options = {}) const {
        Lines argv{TESVIRA_IMPORT_CHILD};
        if (hold) argv.insert(argv.end(), {"--hold-at", std::to_string(kHoldAt), hold->path(), "--batch-age", "0"});
        argv.insert(argv.end(), options.begin(), options.end());
        argv.insert(argv.end(), {remote, listPath, server.password()});
        return std::make_unique<ChildProcess>(argv);
    }

    // A copy held before line kHoldAt, with the cards of the lines before it in.
    std::unique_ptr<ChildProcess> startHeldCopy(const Lines& options = {}) {
        auto copy = startCopy(&hold, options);
        if (!copy->waitForLine("line " + std::to_string(kHoldAt), kHangGuard)) {
            ADD_FAILURE() << "the first copy never reached line " << kHoldAt;
        }
        return copy;
    }

    // Runs a copy to its end and returns what it printed.
    Lines runCopy(const Lines& options = {}) const {
        auto copy = startCopy(nullptr, options);
        const std::optional<int> status = copy->wait(kHangGuard);
        EXPECT_TRUE(status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << status.value_or(-1);
        return copy->lines();
    }

    // Cards, price records and the stock code generator.
    Rows catalogueState() {
        return Sql(remote, server.password())
            .rows(
                "SELECT (SELECT COUNT(*) FROM STOK), (SELECT COUNT(*) FROM STOKFIYAT), GEN_ID(SKOD, 0) "
                "FROM RDB$DATABASE");
    }

    // The refusal of a copy while the one copy that holds the guard does:
    // it names the holder's computer and address and the start of its run.
    std::string refusalNamingTheHolder() {
        Sql observer(remote, server.password());
        const Rows markers = observer.rows(kMarkersSql);
        if (markers.size() != 1) throw std::runtime_error("not one marker");
        return kRefusal + "\\rGüncelleyen: " + hostName() +
               " (127.0.0.1), Başlangıç: " + observer.attachmentStart(std::stol(markers[0][0]));
    }

    // The attachments of a process, by their ids.
    Rows attachmentsOf(pid_t process) {
        return Sql(remote, server.password())
            .rows("SELECT MON$ATTACHMENT_ID FROM MON$ATTACHMENTS WHERE MON$REMOTE_PID = " + std::to_string(process) +
                  " ORDER BY MON$ATTACHMENT_ID");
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
    HoldPipe hold{dir.file("hold")};
    test::LoopbackServer server;
    std::string remote = server.connectionString(path);
};

enum class FirstCopyEnds { Finishing, KilledWithSigkill };

class ConcurrentImportEndTest : public ConcurrentImportTest, public ::testing::WithParamInterface<FirstCopyEnds> {};

TEST_P(ConcurrentImportEndTest, SecondCopyIsRefusedWhileTheFirstRunsAndThenAddsExactlyTheRest) {
    auto first = startHeldCopy();
    const Rows before = catalogueState();
    ASSERT_EQ(before.at(0).at(0), std::to_string(kHoldAt - 1));
    const std::string refusal = refusalNamingTheHolder();

    // The first copy stays where it is until it is let go, so a second copy
    // that waited for it would never end (the hang guard would fail the test):
    // the refusal comes without waiting, before a line of the list is read.
    EXPECT_EQ(runCopy(), (Lines{refusal, "refused", "count 0"}));
    EXPECT_EQ(catalogueState(), before);

    if (GetParam() == FirstCopyEnds::Finishing) {
        hold.letGo();
        const std::optional<int> status = first->wait(kHangGuard);
        EXPECT_TRUE(status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0);
        EXPECT_EQ(first->lines().back(), "count " + std::to_string(kProducts));
    } else {
        first->signal(SIGKILL);
        const std::optional<int> status = first->wait(kHangGuard);
        EXPECT_TRUE(status && WIFSIGNALED(*status));
        // The server ends the killed copy's attachment, and with it the guard,
        // once it notices that the connection is gone.
        Database probe(test::client(), {remote, server.password()});
        const auto deadline = std::chrono::steady_clock::now() + kHangGuard;
        while (!ImportGuard(probe, kStandInDataAttachment).held()) {
            ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the killed copy's guard never ended";
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
    const long rest = kProducts - std::stol(catalogueState().at(0).at(0));

    const Lines printed = runCopy();
    Lines messages;
    for (const auto& line : printed) {
        if (line.rfind("message", 0) == 0) messages.push_back(line);
    }
    EXPECT_EQ(messages,
              (Lines{"message Bilgi: Güncelleme İşlemi Tamamlandı\\rEklenen Ürün Adedi : " + std::to_string(rest)}));
    EXPECT_EQ(printed.back(), "count " + std::to_string(rest));
    expectEveryProductOnceWithItsPrice();
}

INSTANTIATE_TEST_SUITE_P(FirstCopy, ConcurrentImportEndTest,
                         ::testing::Values(FirstCopyEnds::Finishing, FirstCopyEnds::KilledWithSigkill),
                         [](const ::testing::TestParamInfo<FirstCopyEnds>& info) {
                             return info.param == FirstCopyEnds::Finishing ? "Finishing" : "KilledWithSigkill";
                         });

// A copy whose run waits (here on its hold pipe, as it may on an open message
// box) keeps its lease from its renewal thread: a copy that claims long after
// the stale limit is refused, names it, and ends none of its connections; the
// first then finishes the list.
TEST_F(ConcurrentImportTest, ALiveHolderIsNeverEndedHoweverLongItsRunWaits) {
    auto first = startHeldCopy(kShortLease);
    const Rows holderAttachments = attachmentsOf(first->pid());
    ASSERT_EQ(holderAttachments.size(), 2u); // its data attachment and its guard
    const std::string refusal = refusalNamingTheHolder();
    std::this_thread::sleep_for(kWellPastTheStaleLimit);

    EXPECT_EQ(runCopy(kShortLease), (Lines{refusal, "refused", "count 0"}));
    EXPECT_EQ(attachmentsOf(first->pid()), holderAttachments);

    hold.letGo();
    const std::optional<int> status = first->wait(kHangGuard);
    EXPECT_TRUE(status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0);
    EXPECT_EQ(first->lines().back(), "count " + std::to_string(kProducts));
    expectEveryProductOnceWithItsPrice();
}

// A copy that stopped answering (SIGSTOP: its connections stay open on the
// server, as those of a PC gone from the network do) is ended once its lease
// is stale: exactly its two attachments, and no other, not even another
// connection from the same computer. The next copy says so once, before its
// work, and adds exactly what is missing; the stopped copy, resumed, finds its
// connection gone and fails cleanly; no barcode is added twice.
TEST_F(ConcurrentImportTest, AHolderThatStoppedAnsweringIsEndedAndTheNextCopyAddsTheRest) {
    auto first = startHeldCopy(kShortLease);
    const Rows holderAttachments = attachmentsOf(first->pid());
    ASSERT_EQ(holderAttachments.size(), 2u);
    Sql bystander(remote, server.password());
    const long bystanderId = bystander.attachmentId();
    Sql observer(remote, server.password());

    first->signal(SIGSTOP);
    std::this_thread::sleep_for(kWellPastTheStaleLimit);
    const Rows before = observer.rows(kUserAttachmentsSql);
    const Rows markers = observer.rows(kMarkersSql);
    ASSERT_EQ(markers.size(), 1u);
    // "2026-12-15 14:03:07.1230;1234": the last renewal, as the message writes it.
    const std::string& lease = markers[0][1];
    ASSERT_GE(lease.size(), 16u) << lease;
    const std::string lastRenewal =
        lease.substr(8, 2) + "." + lease.substr(5, 2) + "." + lease.substr(0, 4) + " " + lease.substr(11, 5);
    const long rest = kProducts - std::stol(catalogueState().at(0).at(0));

    const Lines printed = runCopy(kShortLease);
    Lines messages;
    for (const auto& line : printed) {
        if (line.rfind("message", 0) == 0) messages.push_back(line);
    }
    EXPECT_EQ(messages,
              (Lines{"message Dikkat: Bağlantısı Yanıt Vermeyen Yarım Kalmış Bir Güncelleme İşlemi Sonlandırıldı\\r"
                     "Güncelleyen: " +
                         hostName() + " (127.0.0.1), Son Yanıt: " + lastRenewal +
                         "\\rGüncelleme İşlemi Kaldığı Yerden Devam Ediyor",
                     "message Bilgi: Güncelleme İşlemi Tamamlandı\\rEklenen Ürün Adedi : " + std::to_string(rest)}));
    EXPECT_EQ(printed.back(), "count " + std::to_string(rest));

    // Every attachment there before is there still, but the holder's two (the
    // second copy's own ended with it).
    Rows expected;
    for (const auto& attachment : before) {
        if (std::find(holderAttachments.begin(), holderAttachments.end(), attachment) == holderAttachments.end()) {
            expected.push_back(attachment);
        }
    }
    EXPECT_EQ(expected.size(), before.size() - 2);
    EXPECT_EQ(observer.rows(kUserAttachmentsSql), expected);
    EXPECT_NE(std::find(expected.begin(), expected.end(), Lines{std::to_string(bystanderId)}), expected.end());
    EXPECT_EQ(bystander.value("SELECT 'alive' FROM RDB$DATABASE"), "alive");

    first->signal(SIGCONT);
    hold.letGo();
    const std::optional<int> status = first->wait(kHangGuard);
    EXPECT_TRUE(status && WIFEXITED(*status) && WEXITSTATUS(*status) == 1) << status.value_or(-1);
    EXPECT_EQ(first->lines().back(), "line " + std::to_string(kHoldAt));
    expectEveryProductOnceWithItsPrice();
}

// While a copy imports, another program reads the group table even with the
// strictest isolation, reads the stock table without record versions, and
// changes and adds stock groups without waiting; the import goes on unhindered.
TEST_F(ConcurrentImportTest, OtherUsersReadAndWriteWhileACopyImports) {
    auto first = startHeldCopy();

    test::runIsql("CONNECT '" + remote + "' USER 'SYSDBA' PASSWORD '" + server.password() +
                  "';\n"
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

    hold.letGo();
    const std::optional<int> status = first->wait(kHangGuard);
    EXPECT_TRUE(status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0);
    EXPECT_EQ(first->lines().back(), "count " + std::to_string(kProducts));
    expectEveryProductOnceWithItsPrice();
    EXPECT_EQ(Sql(remote, server.password()).rows("SELECT KAYNO, ADI FROM STOKGRUP ORDER BY KAYNO"),
              (Rows{{"1", "KAMU 2"}, {"2", "YENI"}}));
}

} // namespace
} // namespace tesvira
