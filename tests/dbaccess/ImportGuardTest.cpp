// The one-import-at-a-time guard on the embedded engine: one holder at a time,
// a refused claim leaves nothing behind and names the holder, while it is held
// it holds up none of the tool's own statements nor any other user of the
// database, its lease is renewed, an abandoned lease is ended with exactly its
// two attachments, and a marker that cannot be judged is never ended. Through
// a paused server: the renewals are not timed as the run's calls.
#include "dbaccess/Cp1254.h"
#include "dbaccess/Error.h"
#include "dbaccess/ImportGuard.h"
#include "dbaccess/Session.h"

#include "support/LoopbackServer.h"
#include "support/Sql.h"
#include "support/TempDir.h"
#include "support/TestDatabase.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <thread>

namespace tesvira {
namespace {

using namespace std::chrono_literals;
using test::Sql;
using test::TempDir;
using Rows = std::vector<std::vector<std::string>>;

// Attachments other than the asking one that the database serves right now.
constexpr const char* kOtherAttachmentsSql =
    "SELECT COUNT(*) FROM MON$ATTACHMENTS WHERE MON$SYSTEM_FLAG = 0 AND MON$ATTACHMENT_ID <> CURRENT_CONNECTION";
// The id a guard names as its copy's data attachment where a test has no such
// connection: these guards' leases never go stale, so it ends nothing.
constexpr std::int64_t kStandInDataAttachment = 999999;

const std::string kMarkersSql = std::string(
                                    "SELECT MON$ATTACHMENT_ID, MON$VARIABLE_VALUE FROM MON$CONTEXT_VARIABLES "
                                    "WHERE MON$VARIABLE_NAME = '") +
                                ImportGuard::kMarkerName + "' ORDER BY MON$ATTACHMENT_ID";

// Marks a connection as a copy of the tool, or an older one, would.
void setMarker(Sql& connection, const std::string& value) {
    connection.value(std::string("SELECT RDB$SET_CONTEXT('USER_SESSION', '") + ImportGuard::kMarkerName + "', '" +
                     value + "') FROM RDB$DATABASE");
}

class ImportGuardTest : public ::testing::Test {
protected:
    void SetUp() override {
        test::createDatabase(path);
        Sql(path).exec("INSERT INTO STOKGRUP (KAYNO, ADI) VALUES (1, 'KAMU')");
    }

    TempDir dir;
    std::string path = dir.file("eczane.fdb");
    // The connection of one copy of the tool; a guard only borrows its settings.
    Database database{test::client(), {path, ""}};
};

TEST_F(ImportGuardTest, OneHolderAtATimeAndTheNextOneGetsItWhenTheHolderLetsGo) {
    Sql observer(path);
    auto first = std::make_unique<ImportGuard>(database, kStandInDataAttachment);
    EXPECT_TRUE(first->held());
    EXPECT_EQ(observer.count(kOtherAttachmentsSql), 1);

    const std::string firstGuard = observer.value(kMarkersSql);
    Database otherCopy(test::client(), {path, ""});
    {
        ImportGuard second(otherCopy, kStandInDataAttachment);
        EXPECT_FALSE(second.held());
        // It names the holder: this computer (the embedded engine knows no
        // other), since the holder's claim.
        ASSERT_TRUE(second.holder());
        EXPECT_EQ(std::to_string(second.holder()->guardAttachmentId), firstGuard);
        EXPECT_EQ(second.holder()->refusalLine(),
                  "Güncelleyen: Bu Bilgisayar, Başlangıç: " + observer.attachmentStart(std::stol(firstGuard)));
        // The refused claim is gone at once; it keeps nobody out.
        EXPECT_EQ(observer.count(kOtherAttachmentsSql), 1);
    }
    {
        ImportGuard stillRefused(otherCopy, kStandInDataAttachment);
        EXPECT_FALSE(stillRefused.held());
    }

    first->release();
    EXPECT_FALSE(first->held());
    EXPECT_EQ(observer.count(kOtherAttachmentsSql), 0);
    {
        ImportGuard afterRelease(otherCopy, kStandInDataAttachment);
        EXPECT_TRUE(afterRelease.held());
        first->release(); // a second release changes nothing
        EXPECT_TRUE(afterRelease.held());
        ImportGuard refused(database, kStandInDataAttachment);
        EXPECT_FALSE(refused.held());
    }
    first.reset();
    ImportGuard afterDestruction(database, kStandInDataAttachment);
    EXPECT_TRUE(afterDestruction.held());
}

// A claim that cannot be made at all is an error, not another copy's import.
TEST_F(ImportGuardTest, AFailedAttachIsAnErrorNotARefusal) {
    Database missing(test::client(), {dir.file("yok.fdb"), ""});
    EXPECT_THROW(ImportGuard guard(missing, kStandInDataAttachment), DbError);
    ImportGuard guard(database, kStandInDataAttachment);
    EXPECT_TRUE(guard.held());
}

struct HoldUpCase {
    const char* name;
    const char* schema;
    const char* extra; // one more statement on the schema, or nullptr
};

class ImportGuardHoldUpTest : public ::testing::TestWithParam<HoldUpCase> {};

// While a guard is held: the tool's own card inserts and price calls run
// (with the stock table's foreign key to the group table, without it, and with
// a trigger that writes the group row of every new card), another user writes
// and reads the group and stock tables, and the guard's attachment itself has
// written and locked no record.
TEST_P(ImportGuardHoldUpTest, HoldsUpNoStatementOfTheToolNorOfOtherUsers) {
    TempDir dir;
    const std::string path = dir.file("eczane.fdb");
    test::createDatabase(path, GetParam().schema);
    {
        Sql setup(path);
        setup.exec("INSERT INTO STOKGRUP (KAYNO, ADI, KARORAN) VALUES (1, 'KAMU', 0)");
        if (GetParam().extra) setup.exec(GetParam().extra);
    }
    Session session(test::client(), {path, ""});
    Transaction& transaction = session.transaction();
    Catalogue& catalogue = session.catalogue();
    session.open();

    ImportGuard guard(session.database(), session.catalogue().attachmentId());
    ASSERT_TRUE(guard.held());
    for (int line = 1; line <= 3; ++line) {
        transaction.commitRetaining();
        const std::int32_t code = catalogue.nextStockCode();
        ASSERT_NO_THROW(catalogue.insertCard(code, "869100000000" + std::to_string(line), "URUN", 1, 8, 25));
        transaction.commitRetaining();
        ASSERT_NO_THROW(catalogue.updatePrice(code, OleDate{39479}, 10));
        transaction.commitRetaining();
    }

    Sql other(path);
    other.exec("UPDATE STOKGRUP SET ADI = 'KAMU 2' WHERE KAYNO = 1");
    other.exec("INSERT INTO STOKGRUP (KAYNO, ADI) VALUES (2, 'YENI')");
    other.exec("INSERT INTO STOK (SKOD, BARKOD1, STOKGRUP) VALUES (9000, '8699999999999', 2)");
    EXPECT_EQ(other.count("SELECT COUNT(*) FROM STOKGRUP"), 2);
    EXPECT_EQ(other.count("SELECT COUNT(*) FROM STOK"), 4);
    EXPECT_EQ(other.count("SELECT COUNT(*) FROM STOKFIYAT"), 3);

    // The guard's attachment is the one that is neither the tool's nor ours.
    Statement self(transaction);
    self.setSql("SELECT CURRENT_CONNECTION FROM RDB$DATABASE");
    self.execute();
    ASSERT_TRUE(self.fetch());
    const std::string toolAttachment = self.asText(0);
    self.close();
    EXPECT_EQ(other.rows("SELECT COUNT(*), SUM(R.MON$RECORD_INSERTS + R.MON$RECORD_UPDATES + R.MON$RECORD_DELETES + "
                         "R.MON$RECORD_LOCKS) FROM MON$ATTACHMENTS A JOIN MON$RECORD_STATS R "
                         "ON R.MON$STAT_ID = A.MON$STAT_ID WHERE A.MON$SYSTEM_FLAG = 0 "
                         "AND A.MON$ATTACHMENT_ID NOT IN (CURRENT_CONNECTION, " +
                         toolAttachment + ")"),
              (std::vector<std::vector<std::string>>{{"1", "0"}}));
}

INSTANTIATE_TEST_SUITE_P(
    Schemas, ImportGuardHoldUpTest,
    ::testing::Values(HoldUpCase{"ForeignKeyToGroups", "pharmacy_schema.sql", nullptr},
                      HoldUpCase{"OtherColumnTypesNoForeignKey", "pharmacy_schema_variant.sql", nullptr},
                      HoldUpCase{"TriggerWritesTheGroupRow", "pharmacy_schema.sql",
                                 "CREATE TRIGGER STOK_GRUP_SAYAC FOR STOK AFTER INSERT AS BEGIN "
                                 "UPDATE STOKGRUP SET KARORAN = KARORAN + 1 WHERE KAYNO = NEW.STOKGRUP; END"}),
    [](const ::testing::TestParamInfo<HoldUpCase>& info) { return std::string(info.param.name); });

// A marker is a lease only when it is exactly one: the server's time as the
// guard writes it, a semicolon and an attachment id.
TEST(ImportGuardLease, AMarkerIsALeaseOnlyWhenItIsExactlyOne) {
    using Lease = ImportGuard::Lease;
    using Time = ImportGuard::ServerTime;
    const struct {
        const char* value;
        std::optional<Lease> lease;
    } cases[] = {
        {"2026-12-15 14:03:07.1230;1234", Lease{Time{2026, 12, 15, 14, 3, 7, 1230}, 1234}},
        {"2024-02-29 00:00:00.0000;1", Lease{Time{2024, 2, 29, 0, 0, 0, 0}, 1}},
        {"2026-12-31 23:59:59.9999;9223372036854775807", Lease{Time{2026, 12, 31, 23, 59, 59, 9999}, INT64_MAX}},
        {"1", std::nullopt}, // an older copy's marker
        {"", std::nullopt},
        {"2026-12-15 14:03:07.1230", std::nullopt},
        {"2026-12-15 14:03:07.1230;", std::nullopt},
        {";1234", std::nullopt},
        {"2026-12-15 14:03:07.123;1234", std::nullopt},
        {"2026-12-15 14:03:07.12300;1234", std::nullopt},
        {"15-DEC-2026 14:03:07.1230;1234", std::nullopt}, // dialect 1's own text of a timestamp
        {"2026-12-15T14:03:07.1230;1234", std::nullopt},
        {" 2026-12-15 14:03:07.1230;1234", std::nullopt},
        {"2026-12-15 14:03:07.1230;1234 ", std::nullopt},
        {"2026-1a-15 14:03:07.1230;1234", std::nullopt},
        {"2026-13-15 14:03:07.1230;1234", std::nullopt},
        {"2026-12-00 14:03:07.1230;1234", std::nullopt},
        {"2026-04-31 14:03:07.1230;1234", std::nullopt},
        {"2025-02-29 14:03:07.1230;1234", std::nullopt},
        {"2100-02-29 14:03:07.1230;1234", std::nullopt},
        {"0000-01-01 14:03:07.1230;1234", std::nullopt},
        {"2026-12-15 24:00:00.0000;1234", std::nullopt},
        {"2026-12-15 14:60:07.1230;1234", std::nullopt},
        {"2026-12-15 14:03:60.1230;1234", std::nullopt},
        {"2026-12-15 14:03:07.1230;0", std::nullopt},
        {"2026-12-15 14:03:07.1230;0012", std::nullopt},
        {"2026-12-15 14:03:07.1230;-5", std::nullopt},
        {"2026-12-15 14:03:07.1230;+5", std::nullopt},
        {"2026-12-15 14:03:07.1230;12a", std::nullopt},
        {"2026-12-15 14:03:07.1230;1;2", std::nullopt},
        {"2026-12-15 14:03:07.1230;9223372036854775808", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(Lease::parse(c.value), c.lease) << "'" << c.value << "'";
}

// The age of a lease is counted across days, months, leap days and years,
// to a ten-thousandth of a second; messages write a time as day, month,
// year, hour and minute.
TEST(ImportGuardLease, ServerTimesCountAcrossDaysMonthsAndYears) {
    constexpr std::int64_t kDay = 86400LL * 10000;
    const auto ticks = [](const char* text) { return ImportGuard::ServerTime::parse(text).value().ticks(); };
    const struct {
        const char* earlier;
        const char* later;
        std::int64_t difference;
    } cases[] = {
        {"2026-12-31 23:59:59.9999", "2027-01-01 00:00:00.0000", 1},
        {"2026-12-15 14:02:07.5000", "2026-12-15 14:03:07.5000", 60 * 10000},
        {"2026-02-28 12:00:00.0000", "2026-03-01 12:00:00.0000", kDay},
        {"2024-02-28 12:00:00.0000", "2024-03-01 12:00:00.0000", 2 * kDay},
        {"2100-02-28 12:00:00.0000", "2100-03-01 12:00:00.0000", kDay},
        {"2000-02-28 12:00:00.0000", "2000-03-01 12:00:00.0000", 2 * kDay},
        {"2000-01-01 00:00:00.0000", "2001-01-01 00:00:00.0000", 366 * kDay},
        {"2001-01-01 00:00:00.0000", "2002-01-01 00:00:00.0000", 365 * kDay},
    };
    for (const auto& c : cases) EXPECT_EQ(ticks(c.later) - ticks(c.earlier), c.difference) << c.earlier;
    EXPECT_EQ(ImportGuard::ServerTime::parse("2026-01-05 04:03:02.0070")->shortText(), "05.01.2026 04:03");
}

// The holder's marker carries the server's time and the data attachment the
// guard was given, and the time moves on while the guard is held, without
// any call of the run; the release ends it.
TEST_F(ImportGuardTest, TheLeaseNamesTheDataAttachmentAndIsRenewedUntilTheRelease) {
    Sql observer(path);
    ImportGuard guard(database, kStandInDataAttachment, {50ms, 1s});
    ASSERT_TRUE(guard.held());
    const Rows marked = observer.rows(kMarkersSql);
    ASSERT_EQ(marked.size(), 1u);
    const std::optional<ImportGuard::Lease> lease = ImportGuard::Lease::parse(marked[0][1]);
    ASSERT_TRUE(lease) << marked[0][1];
    EXPECT_EQ(lease->dataAttachmentId, kStandInDataAttachment);
    // Written by the server's clock: no later than its time now.
    const auto now = ImportGuard::ServerTime::parse(observer.value(
        "SELECT LPAD(EXTRACT(YEAR FROM CURRENT_TIMESTAMP), 4, '0') || '-' || "
        "LPAD(EXTRACT(MONTH FROM CURRENT_TIMESTAMP), 2, '0') || '-' || LPAD(EXTRACT(DAY FROM CURRENT_TIMESTAMP), 2, "
        "'0') || ' ' || LPAD(EXTRACT(HOUR FROM CURRENT_TIMESTAMP), 2, '0') || ':' || LPAD(EXTRACT(MINUTE FROM "
        "CURRENT_TIMESTAMP), 2, '0') || ':' || LPAD(EXTRACT(SECOND FROM CURRENT_TIMESTAMP), 7, '0') FROM "
        "RDB$DATABASE"));
    ASSERT_TRUE(now);
    EXPECT_LE(lease->renewedAt.ticks(), now->ticks());

    std::optional<ImportGuard::Lease> renewed;
    for (const auto deadline = std::chrono::steady_clock::now() + 30s;
         !renewed && std::chrono::steady_clock::now() < deadline;) {
        const Rows current = observer.rows(kMarkersSql);
        ASSERT_EQ(current.size(), 1u);
        ASSERT_EQ(current[0][0], marked[0][0]);
        if (current[0][1] != marked[0][1]) renewed = ImportGuard::Lease::parse(current[0][1]);
        std::this_thread::sleep_for(10ms);
    }
    ASSERT_TRUE(renewed) << "the lease was never renewed";
    EXPECT_GT(renewed->renewedAt.ticks(), lease->renewedAt.ticks());
    EXPECT_EQ(renewed->dataAttachmentId, kStandInDataAttachment);

    guard.release();
    EXPECT_EQ(observer.rows(kMarkersSql), Rows{});
    EXPECT_EQ(observer.count(kOtherAttachmentsSql), 0);
}

class ImportGuardMarkerTest : public ImportGuardTest, public ::testing::WithParamInterface<const char*> {};

// A marker that is no lease (an older copy of the tool writes '1'), or whose
// time lies ahead of the server's clock, cannot be judged: however short the
// stale limit, the claim is refused, names the holder, and ends nothing.
TEST_P(ImportGuardMarkerTest, IsNeverEndedAndTheRefusalNamesItsHolder) {
    Sql otherCopy(path);
    setMarker(otherCopy, GetParam());
    const long holderId = otherCopy.attachmentId();
    Sql observer(path);

    ImportGuard claim(database, kStandInDataAttachment, {1ms, 2ms});
    EXPECT_FALSE(claim.held());
    EXPECT_TRUE(claim.endedHolders().empty());
    ASSERT_TRUE(claim.holder());
    EXPECT_EQ(claim.holder()->guardAttachmentId, holderId);
    EXPECT_EQ(claim.holder()->markerValue, GetParam());
    EXPECT_EQ(claim.holder()->refusalLine(),
              "Güncelleyen: Bu Bilgisayar, Başlangıç: " + observer.attachmentStart(holderId));

    // The server lists an empty value as null.
    const std::string listed = *GetParam() ? GetParam() : "<null>";
    EXPECT_EQ(observer.rows(kMarkersSql), (Rows{{std::to_string(holderId), listed}}));
    EXPECT_EQ(observer.count(kOtherAttachmentsSql), 1);
    EXPECT_EQ(otherCopy.value("SELECT 'alive' FROM RDB$DATABASE"), "alive");
}

const char* const kUnjudgeableMarkers[] = {"1", "", "2000-01-01 00:00:00.0000", "2000-01-01 00:00:00.000;5",
                                           "2999-01-01 00:00:00.0000;5"};

std::string unjudgeableMarkerName(const ::testing::TestParamInfo<const char*>& info) {
    static const char* const names[] = {"OlderCopy", "Empty", "WithoutId", "ThreeFractionDigits", "AheadOfTheClock"};
    return names[info.index];
}

INSTANTIATE_TEST_SUITE_P(Markers, ImportGuardMarkerTest, ::testing::ValuesIn(kUnjudgeableMarkers),
                         unjudgeableMarkerName);

// A lease not renewed for the stale limit: the claim ends the attachment that
// carries it and the data attachment it names, and nothing else (another
// attachment of the same computer stays), rolls back what that data
// attachment had not committed, and holds the guard.
TEST_F(ImportGuardTest, AnAbandonedLeaseIsEndedWithItsDataAttachmentAndNothingElse) {
    Sql staleData(path);
    const long staleDataId = staleData.attachmentId();
    {
        Statement uncommitted(staleData.transaction());
        uncommitted.setSql("INSERT INTO STOKGRUP (KAYNO, ADI) VALUES (2, 'YARIM')");
        uncommitted.execute();
    }
    Sql staleGuard(path);
    const long staleGuardId = staleGuard.attachmentId();
    setMarker(staleGuard, "2000-01-01 00:00:00.0000;" + std::to_string(staleDataId));
    Sql bystander(path);
    const long bystanderId = bystander.attachmentId();
    Sql observer(path);
    const long observerId = observer.attachmentId();

    ImportGuard claim(database, kStandInDataAttachment, {50ms, 1s});
    ASSERT_TRUE(claim.held());
    EXPECT_FALSE(claim.holder());
    ASSERT_EQ(claim.endedHolders().size(), 1u);
    const ImportGuard::Holder& ended = claim.endedHolders().front();
    EXPECT_EQ(ended.guardAttachmentId, staleGuardId);
    ASSERT_TRUE(ended.lease);
    EXPECT_EQ(ended.lease->dataAttachmentId, staleDataId);
    EXPECT_EQ(ended.endedLine(), "Güncelleyen: Bu Bilgisayar, Son Yanıt: 01.01.2000 00:00");

    // Left: the bystander, the observer and the claim's guard attachment,
    // whose marker is the only one now.
    const Rows markers = observer.rows(kMarkersSql);
    ASSERT_EQ(markers.size(), 1u);
    EXPECT_EQ(observer.rows("SELECT MON$ATTACHMENT_ID FROM MON$ATTACHMENTS WHERE MON$SYSTEM_FLAG = 0 "
                            "ORDER BY MON$ATTACHMENT_ID"),
              (Rows{{std::to_string(bystanderId)}, {std::to_string(observerId)}, {markers[0][0]}}));
    // The ended data attachment's insert was rolled back: the key is free.
    EXPECT_NO_THROW(observer.exec("INSERT INTO STOKGRUP (KAYNO, ADI) VALUES (2, 'YENI')"));
    try {
        staleData.value("SELECT 1 FROM RDB$DATABASE");
        ADD_FAILURE() << "the ended data attachment still answers";
    } catch (const DbError& error) {
        EXPECT_TRUE(error.connectionLost()) << error.what();
    }
    EXPECT_EQ(bystander.value("SELECT 'alive' FROM RDB$DATABASE"), "alive");
}

// A renewal that waits for a server that does not answer is not the run's
// wait: the time of the call in progress, which the window shows, stays zero.
TEST(ImportGuardServerTest, RenewalsThatWaitForAPausedServerAreNotTimed) {
    test::LoopbackServer server;
    if (!server.controllable()) GTEST_SKIP() << "TESVIRA_TEST_SERVER names a server this test may not pause";
    TempDir dir;
    const std::string path = dir.file("eczane.fdb");
    test::createDatabase(path);
    Database data(test::client(), {server.connectionString(path), server.password()});
    data.connect();
    ImportGuard guard(data, kStandInDataAttachment, {20ms, 1s});
    ASSERT_TRUE(guard.held());
    const FbClient& client = test::client();

    server.pause();
    bool timed = false;
    for (const auto until = std::chrono::steady_clock::now() + 1s; std::chrono::steady_clock::now() < until;) {
        timed = timed || client.currentCallDuration() > std::chrono::steady_clock::duration::zero();
        std::this_thread::sleep_for(10ms);
    }
    server.resume();
    EXPECT_FALSE(timed);
    guard.release();
}

} // namespace
} // namespace tesvira
