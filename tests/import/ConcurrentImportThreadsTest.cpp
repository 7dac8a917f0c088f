// Two copies of the tool importing one list into one database over the
// loopback server, each copy a thread of this program with a session of its
// own: where a test cannot start, kill or stop processes of the tool
// (Windows under Wine; ConcurrentImportTest does that on Linux), the cases
// that need no more than a copy that waits. While one copy's run holds the
// guard, a second is refused at once and names the holder, however long the
// holder's run waits (its lease is renewed meanwhile); other users read and
// write meanwhile; the first then adds every product once.
#include "dbaccess/ImportGuard.h"
#include "dbaccess/Session.h"
#include "import/ImportRun.h"

#include "support/LoopbackServer.h"
#include "support/RecordingHost.h"
#include "support/RecordingMessageBox.h"
#include "support/Sql.h"
#include "support/StockListWriter.h"
#include "support/TempDir.h"
#include "support/TestDatabase.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace tesvira {
namespace {

using test::Sql;
using Rows = std::vector<std::vector<std::string>>;

// Only against a hang: no wait of these tests takes this long.
constexpr std::chrono::seconds kHangGuard{120};
constexpr int kProducts = 20;
// The first copy holds when it reaches this line: the cards of the lines
// before it are in, with their prices.
constexpr int kHoldAt = 6;
// Renewed every 100 ms, stale after 1 s; the claim comes long after that.
const LeaseTiming kShortLease{std::chrono::milliseconds(100), std::chrono::milliseconds(1000)};
constexpr std::chrono::seconds kWellPastTheStaleLimit{3};

const std::string kMarkersSql = std::string(
                                    "SELECT MON$ATTACHMENT_ID FROM MON$CONTEXT_VARIABLES "
                                    "WHERE MON$VARIABLE_NAME = '") +
                                ImportGuard::kMarkerName + "'";
const std::string kUserAttachmentsSql =
    "SELECT MON$ATTACHMENT_ID FROM MON$ATTACHMENTS WHERE MON$SYSTEM_FLAG = 0 ORDER BY MON$ATTACHMENT_ID";

// What a copy's run ended with.
struct CopyRun {
    ImportRun::Outcome outcome = ImportRun::Outcome::Refused;
    int count = 0;
    std::vector<test::RecordingMessageBox::Message> messages;
};

// A copy of the tool as the window starts it (connected, the first group
// chosen) that imports the list, each product committed before the next
// line; onLine is called with each line's number as the run reaches it.
CopyRun runCopy(const std::string& database, const std::string& password, const std::string& listPath,
                LeaseTiming lease, const std::function<void(int)>& onLine = nullptr) {
    Session session(test::client(), {database, password});
    session.open();
    test::RecordingHost host;
    host.onLine = onLine;
    test::RecordingMessageBox box;
    ImportRun importRun(session, host, box, RegionalSettings{}, 2026);
    importRun.setListPath(listPath);
    importRun.setLeaseTiming(lease);
    importRun.setBatchAge(std::chrono::milliseconds(0));
    CopyRun result;
    result.outcome = importRun.run(session.firstGroupKey());
    result.count = importRun.count();
    result.messages = box.messages;
    return result;
}

// A copy whose run waits at line kHoldAt, on a thread of its own, until it
// is let go; the destructor lets it go and waits for its end.
class HeldCopy {
public:
    HeldCopy(const std::string& database, const std::string& password, const std::string& listPath,
             LeaseTiming lease = {})
        : thread_([this, database, password, listPath, lease] {
              try {
                  result_ = runCopy(database, password, listPath, lease, [this](int line) {
                      if (line == kHoldAt) hold();
                  });
              } catch (const std::exception& error) {
                  failure_ = error.what();
              }
              std::lock_guard lock(mutex_);
              ended_ = true;
              changed_.notify_all();
          }) {}
    ~HeldCopy() {
        letGo();
        thread_.join();
    }
    HeldCopy(const HeldCopy&) = delete;
    HeldCopy& operator=(const HeldCopy&) = delete;

    // Whether the run reached its hold (false: it ended first, or hangs).
    bool waitUntilHeld() {
        std::unique_lock lock(mutex_);
        changed_.wait_for(lock, kHangGuard, [this] { return held_ || ended_; });
        return held_ && !ended_;
    }
    void letGo() {
        std::lock_guard lock(mutex_);
        go_ = true;
        changed_.notify_all();
    }
    // Lets it go and waits for its end.
    CopyRun finish() {
        letGo();
        std::unique_lock lock(mutex_);
        changed_.wait_for(lock, kHangGuard, [this] { return ended_; });
        EXPECT_TRUE(ended_) << "the held copy never ended";
        EXPECT_EQ(failure_, "");
        return result_;
    }

private:
    void hold() {
        std::unique_lock lock(mutex_);
        held_ = true;
        changed_.notify_all();
        changed_.wait(lock, [this] { return go_; });
    }

    std::mutex mutex_;
    std::condition_variable changed_;
    bool held_ = false;
    bool go_ = false;
    bool ended_ = false;
    CopyRun result_;
    std::string failure_;
    std::thread thread_; // last: it uses the members above
};

class ConcurrentImportThreadsTest : public ::testing::Test {
protected:
    void SetUp() override {
        test::createDatabase(path);
        Sql(path).exec("INSERT INTO STOKGRUP (KAYNO, ADI) VALUES (1, 'KAMU')");
        test::writeList(listPath, test::newProducts(kProducts));
    }

    // Cards, price records and the stock code generator.
    Rows catalogueState() {
        return Sql(remote, server.password())
            .rows(
                "SELECT (SELECT COUNT(*) FROM STOK), (SELECT COUNT(*) FROM STOKFIYAT), GEN_ID(SKOD, 0) "
                "FROM RDB$DATABASE");
    }

    // The refusal while the one copy that holds the guard does: it names the
    // holder's computer (this one, as a connection from here gives its name
    // to the server) and address, and the start of its run.
    test::RecordingMessageBox::Message refusalNamingTheHolder() {
        Sql observer(remote, server.password());
        const Rows markers = observer.rows(kMarkersSql);
        if (markers.size() != 1) throw std::runtime_error("not one marker");
        const std::string computer =
            observer.value("SELECT MON$REMOTE_HOST FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID = CURRENT_CONNECTION");
        return {
            "Bu Veritabanında Başka Bir Güncelleme İşlemi Sürüyor\rO İşlem Bittikten Sonra Tekrar Deneyiniz"
            "\rGüncelleyen: " +
                computer + " (127.0.0.1), Başlangıç: " + observer.attachmentStart(std::stol(markers[0][0])),
            "Dikkat"};
    }

    void expectEveryProductOnceWithItsPrice() {
        Sql sql(remote, server.password());
        EXPECT_EQ(sql.rows("SELECT BARKOD1 FROM STOK GROUP BY BARKOD1 HAVING COUNT(*) > 1"), Rows{});
        EXPECT_EQ(sql.count("SELECT COUNT(*) FROM STOK"), kProducts);
        EXPECT_EQ(sql.count("SELECT COUNT(*) FROM STOKFIYAT"), kProducts);
    }

    test::TempDir dir;
    std::string path = dir.file("eczane.fdb");
    std::string listPath = dir.file("KAMUSTOK.TXT");
    test::LoopbackServer server;
    std::string remote = server.connectionString(path);
};

void expectMessages(const CopyRun& run, const std::vector<test::RecordingMessageBox::Message>& expected) {
    ASSERT_EQ(run.messages.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(run.messages[i].title, expected[i].title);
        EXPECT_EQ(run.messages[i].text, expected[i].text);
    }
}

// The second copy is refused without waiting for the first (which waits
// until it is let go), before it reads a line; the first then finishes the
// list, and a copy after it finds nothing to add.
TEST_F(ConcurrentImportThreadsTest, SecondCopyIsRefusedWhileTheFirstRunsAndLaterFindsNothingToAdd) {
    HeldCopy first(remote, server.password(), listPath);
    ASSERT_TRUE(first.waitUntilHeld()) << "the first copy never reached line " << kHoldAt;
    const Rows before = catalogueState();
    ASSERT_EQ(before.at(0).at(0), std::to_string(kHoldAt - 1));

    const CopyRun second = runCopy(remote, server.password(), listPath, {});
    EXPECT_EQ(second.outcome, ImportRun::Outcome::Refused);
    EXPECT_EQ(second.count, 0);
    expectMessages(second, {refusalNamingTheHolder()});
    EXPECT_EQ(catalogueState(), before);

    const CopyRun firstRun = first.finish();
    EXPECT_EQ(firstRun.outcome, ImportRun::Outcome::Completed);
    EXPECT_EQ(firstRun.count, kProducts);
    const CopyRun third = runCopy(remote, server.password(), listPath, {});
    EXPECT_EQ(third.outcome, ImportRun::Outcome::Completed);
    expectMessages(third, {{"Güncelleme İşlemi Tamamlandı\rEklenen Ürün Adedi : 0", "Bilgi"}});
    expectEveryProductOnceWithItsPrice();
}

// A copy whose run waits keeps its lease from its renewal thread: a copy
// that claims long after the stale limit is refused, names it, and ends no
// connection.
TEST_F(ConcurrentImportThreadsTest, ALiveHolderIsNeverEndedHoweverLongItsRunWaits) {
    HeldCopy first(remote, server.password(), listPath, kShortLease);
    ASSERT_TRUE(first.waitUntilHeld()) << "the first copy never reached line " << kHoldAt;
    Sql observer(remote, server.password());
    const Rows attachments = observer.rows(kUserAttachmentsSql);
    const test::RecordingMessageBox::Message refusal = refusalNamingTheHolder();
    std::this_thread::sleep_for(kWellPastTheStaleLimit);

    const CopyRun second = runCopy(remote, server.password(), listPath, kShortLease);
    EXPECT_EQ(second.outcome, ImportRun::Outcome::Refused);
    expectMessages(second, {refusal});
    EXPECT_EQ(observer.rows(kUserAttachmentsSql), attachments);

    EXPECT_EQ(first.finish().count, kProducts);
    expectEveryProductOnceWithItsPrice();
}

// While a copy imports, another user reads the group and stock tables and
// changes and adds stock groups without waiting; the import goes on
// unhindered.
TEST_F(ConcurrentImportThreadsTest, OtherUsersReadAndWriteWhileACopyImports) {
    HeldCopy first(remote, server.password(), listPath);
    ASSERT_TRUE(first.waitUntilHeld()) << "the first copy never reached line " << kHoldAt;
    Sql other(remote, server.password());
    EXPECT_EQ(other.count("SELECT COUNT(*) FROM STOKGRUP"), 1);
    EXPECT_EQ(other.count("SELECT COUNT(*) FROM STOK"), kHoldAt - 1);
    other.exec("UPDATE STOKGRUP SET ADI = 'KAMU 2' WHERE KAYNO = 1");
    other.exec("INSERT INTO STOKGRUP (KAYNO, ADI) VALUES (2, 'YENI')");

    EXPECT_EQ(first.finish().count, kProducts);
    expectEveryProductOnceWithItsPrice();
    EXPECT_EQ(other.rows("SELECT KAYNO, ADI FROM STOKGRUP ORDER BY KAYNO"), (Rows{{"1", "KAMU 2"}, {"2", "YENI"}}));
}

} // namespace
} // namespace tesvira
