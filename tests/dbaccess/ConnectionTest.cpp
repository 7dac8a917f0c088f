// The connection and the transaction: attach parameters, transaction verbs,
// automatic start and connect, program end, the client's error text.
#include "dbaccess/Error.h"
#include "dbaccess/Session.h"
#include "platform/DatabasePaths.h"
#include "platform/SystemKind.h"

#include "support/FirebirdTools.h"
#include "support/Sql.h"
#include "support/SystemText.h"
#include "support/TempDir.h"
#include "support/TestDatabase.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <locale.h>
#include <pthread.h>
#endif

#include <cctype>
#include <chrono>
#include <clocale>
#include <csignal>
#include <filesystem>
#include <future>
#include <sstream>
#include <thread>

namespace tesvira {
namespace {

using test::Sql;
using test::TempDir;

// On Windows the block ends with isc_dpb_utf8_filename (77, empty): its
// strings are UTF-8, whatever the ANSI code page.
const std::string kUtf8Item = platform::kClientNeedsUtf8Flag ? std::string("\x4d\x00", 2) : std::string();

TEST(ParameterBlocks, AttachBlockIsExactlyTheFixedItemsInOrder) {
    const std::string block = Database::parameterBlock("SYSDBA", "pw");
    const std::string expected = std::string("\x01", 1)                       // isc_dpb_version1
                                 + "\x1c\x06SYSDBA"                           // isc_dpb_user_name
                                 + "\x1d\x02pw"                               // isc_dpb_password
                                 + "\x30\x07WIN1254"                          // isc_dpb_lc_ctype
                                 + std::string("\x16\x04\x20\x4e\x00\x00", 6) // sweep 20000 LE
                                 + std::string("\x18\x01\x01", 3)             // isc_dpb_force_write 1
                                 + std::string("\x39\x04\x0f\x00\x00\x00", 6) // isc_dpb_connect_timeout 15 LE
                                 + kUtf8Item;
    EXPECT_EQ(block, expected);
    // Read-only access leaves the database header alone: no sweep interval,
    // no forced writes; the connect time-out stays.
    EXPECT_EQ(Database::parameterBlock("SYSDBA", "pw", AccessMode::ReadOnly),
              std::string("\x01\x1c\x06SYSDBA\x1d\x02pw\x30\x07WIN1254") + std::string("\x39\x04\x0f\x00\x00\x00", 6) +
                  kUtf8Item);
    // Another connect time-out (the tests' shorter ones) in the same place.
    EXPECT_EQ(Database::parameterBlock("SYSDBA", "pw", AccessMode::ReadOnly, 0x01020304),
              std::string("\x01\x1c\x06SYSDBA\x1d\x02pw\x30\x07WIN1254") + std::string("\x39\x04\x04\x03\x02\x01", 6) +
                  kUtf8Item);
    EXPECT_EQ(ConnectionSettings{}.connectTimeoutSeconds, 15u);
}

TEST(ParameterBlocks, PasswordLongerThanAnItemCanHoldIsRefused) {
    EXPECT_THROW(Database::parameterBlock("SYSDBA", std::string(256, 'x')), Error);
}

TEST(DatabasePath, WindowsDrivePathIsALetterAColonAndABackslash) {
    struct Case {
        const char* path;
        bool drivePath;
    };
    for (const Case& c : {Case{"C:\\KOVRANT\\DATABASE\\ECZANE.FDB", true}, Case{"d:\\eczane.fdb", true},
                          Case{"server/3050:C:\\KOVRANT\\ECZANE.FDB", false}, Case{"server:C:\\ECZANE.FDB", false},
                          Case{"C:", false}, Case{"C:eczane.fdb", false}, Case{"/srv/C:\\eczane.fdb", false},
                          Case{"1:\\eczane.fdb", false}, Case{"", false}}) {
        EXPECT_EQ(isWindowsDrivePath(c.path), c.drivePath) << c.path;
    }
}

TEST(ParameterBlocks, TransactionBlockIsReadCommittedRecordVersionNoWait) {
    EXPECT_EQ(Transaction::parameterBlock(), std::string("\x03\x0f\x11\x07", 4));
    // Read-only: isc_tpb_read (8) after the version.
    EXPECT_EQ(Transaction::parameterBlock(AccessMode::ReadOnly), std::string("\x03\x08\x0f\x11\x07", 5));
}

// The Linux client's names and the Debian package; Windows' search has its
// own tests (tests/windows/unit).
TEST(ClientLibrary, MissingLibraryNamesItAndHowToInstallIt) {
    if (platform::kIsWindows)
        GTEST_SKIP() << "the Linux client's texts; Windows' are tested in own_prefix_windows_tests";
    try {
        FbClient missing("libfbclient-that-does-not-exist.so.9");
        FAIL() << "loading a missing library succeeded";
    } catch (const Error& error) {
        const std::string text = error.what();
        EXPECT_NE(text.find("libfbclient-that-does-not-exist.so.9"), std::string::npos) << text;
        EXPECT_EQ(text.rfind("Firebird İstemci Kütüphanesi libfbclient-that-does-not-exist.so.9 Yüklenemedi", 0), 0U)
            << text;
        EXPECT_NE(text.find("apt-get install libfbclient2"), std::string::npos) << text;
    }
}

// Of several candidates the first that loads is taken; when none does, each
// is named with its reason, and a client of the other width is said plainly.
TEST(ClientLibrary, CandidatesInOrderAndOtherWidthSaidPlainly) {
    if (platform::kIsWindows)
        GTEST_SKIP() << "the Linux client's texts; Windows' are tested in own_prefix_windows_tests";
    const FbClient found(std::vector<std::string>{"libfbclient-that-does-not-exist.so.9", FbClient::kDefaultLibrary});
    EXPECT_EQ(found.libraryPath(), FbClient::kDefaultLibrary);

    const std::string other = "/usr/lib/i386-linux-gnu/libfbclient.so.2"; // libfbclient2:i386
    if (!std::filesystem::exists(other)) GTEST_SKIP() << "no 32-bit client (libfbclient2:i386)";
    try {
        FbClient none(std::vector<std::string>{"libfbclient-that-does-not-exist.so.9", other});
        FAIL() << "loading a client of the other width succeeded";
    } catch (const Error& error) {
        const std::string text = error.what();
        EXPECT_EQ(text.rfind("Firebird İstemci Kütüphanesi Yüklenemedi; Denenenler:\r\n  "
                             "libfbclient-that-does-not-exist.so.9 (",
                             0),
                  0U)
            << text;
        EXPECT_NE(text.find("\r\n  " + other + " ("), std::string::npos) << text;
        EXPECT_NE(text.find("\r\nBulunan İstemci Kütüphanesi 32 Bitlik (" + other +
                            "); Bu Program 64 Bitlik Bir İstemci Kütüphanesi İster\r\n"),
                  std::string::npos)
            << text;
        EXPECT_NE(text.find("apt-get install libfbclient2"), std::string::npos) << text;
    }
}

#ifndef _WIN32 // signal masks and thread locales are POSIX's
// While the client works, the stop signals are held back and the client's
// locale is the thread's; a scope around many calls keeps both until it ends,
// and every call after it sets them up again.
TEST(ClientLibrary, CallScopeHoldsTheCallConditionsUntilItEnds) {
    const FbClient& client = test::client();
    const auto signalsHeld = [] {
        sigset_t mask;
        pthread_sigmask(SIG_BLOCK, nullptr, &mask);
        return sigismember(&mask, SIGTERM) == 1 && sigismember(&mask, SIGINT) == 1;
    };
    const auto threadLocale = [] { return uselocale(nullptr); };
    const locale_t before = threadLocale();
    ASSERT_FALSE(signalsHeld());
    const locale_t clientLocale = client.call(threadLocale);
    EXPECT_NE(clientLocale, before);
    EXPECT_TRUE(client.call(signalsHeld));
    {
        const FbClient::CallScope calls(client);
        EXPECT_TRUE(signalsHeld());
        EXPECT_EQ(threadLocale(), clientLocale);
        EXPECT_EQ(client.call(threadLocale), clientLocale);
        EXPECT_TRUE(signalsHeld()); // the call ended, the scope goes on
        EXPECT_EQ(threadLocale(), clientLocale);
    }
    EXPECT_FALSE(signalsHeld());
    EXPECT_EQ(threadLocale(), before);
    EXPECT_EQ(client.call(threadLocale), clientLocale);
    EXPECT_TRUE(client.call(signalsHeld));
}
#endif

// A call is timed while it runs. In an untimed scope neither the scope's own
// code nor a call inside it is, even in a timed scope within it; a call of
// another thread meanwhile is timed, and after the scope calls are timed again.
TEST(ClientLibrary, CallsInAnUntimedScopeAreNotTimed) {
    using namespace std::chrono_literals;
    const FbClient& client = test::client();
    const auto zero = std::chrono::steady_clock::duration::zero();
    const auto durationAfterAWait = [&client] {
        std::this_thread::sleep_for(5ms);
        return client.currentCallDuration();
    };
    EXPECT_GE(client.call(durationAfterAWait), 5ms);
    EXPECT_EQ(client.currentCallDuration(), zero);
    {
        const FbClient::CallScope calls(client, FbClient::untimed);
        EXPECT_EQ(durationAfterAWait(), zero);
        EXPECT_EQ(client.call(durationAfterAWait), zero);
        {
            const FbClient::CallScope inner(client);
            EXPECT_EQ(client.call(durationAfterAWait), zero);
        }
        EXPECT_GE(std::async(std::launch::async, [&] { return client.call(durationAfterAWait); }).get(), 5ms);
        EXPECT_EQ(client.currentCallDuration(), zero);
    }
    EXPECT_GE(client.call(durationAfterAWait), 5ms);
    EXPECT_EQ(client.currentCallDuration(), zero);
}

class ConnectionTest : public ::testing::Test {
protected:
    void SetUp() override { test::createDatabase(path); }

    TempDir dir;
    std::string path = dir.file("eczane.fdb");
};

TEST_F(ConnectionTest, AttachTurnsOnForcedWritesAndSetsSweepInterval) {
    {
        // The fixture database starts with asynchronous writes and no sweep.
        std::string header = test::databaseHeader(path);
        for (char& c : header) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        EXPECT_EQ(header.find("force write"), std::string::npos) << "fixture already had forced writes:\n" << header;
    }
    Database database(test::client(), {path, ""});
    Transaction transaction(database);
    database.connect();
    EXPECT_TRUE(database.isConnected());
    EXPECT_FALSE(transaction.isActive());

    Statement monitor(transaction);
    monitor.setSql("SELECT MON$SWEEP_INTERVAL, MON$FORCED_WRITES FROM MON$DATABASE");
    monitor.execute();
    ASSERT_TRUE(monitor.fetch());
    EXPECT_EQ(monitor.asInteger(0), 20000);
    EXPECT_EQ(monitor.asInteger(1), 1);
}

// Read-only access, for looking only: the header keeps its asynchronous
// writes and its sweep interval, and the transaction refuses any write.
TEST_F(ConnectionTest, ReadOnlyAccessChangesNeitherTheHeaderNorAnyRow) {
    const std::string before = test::databaseHeader(path);
    {
        Database database(test::client(), {path, "", AccessMode::ReadOnly});
        Transaction transaction(database);
        Statement insert(transaction);
        insert.setSql("INSERT INTO STOKGRUP (KAYNO, ADI) VALUES (1, 'X')");
        try {
            insert.execute();
            FAIL() << "a read-only transaction wrote";
        } catch (const DbError& error) {
            EXPECT_NE(std::string(error.what()).find("read-only transaction"), std::string::npos) << error.what();
        }
        transaction.rollback();
    }
    const auto attributesAndSweep = [](const std::string& header) {
        std::string lines;
        std::istringstream in(header);
        for (std::string line; std::getline(in, line);) {
            if (line.find("Attributes") != std::string::npos || line.find("Sweep interval") != std::string::npos) {
                lines += line + "\n";
            }
        }
        return lines;
    };
    const std::string after = test::databaseHeader(path);
    EXPECT_NE(attributesAndSweep(before).find("Sweep interval"), std::string::npos) << before;
    EXPECT_EQ(attributesAndSweep(after), attributesAndSweep(before));
    EXPECT_EQ(Sql(path).count("SELECT COUNT(*) FROM STOKGRUP"), 0);
}

TEST_F(ConnectionTest, StatementConnectsAndStartsTheTransactionWhenNeeded) {
    Database database(test::client(), {path, ""});
    Transaction transaction(database);
    Statement query(transaction);
    query.setSql("SELECT COUNT(*) FROM STOKGRUP");
    query.execute();
    EXPECT_TRUE(database.isConnected());
    EXPECT_TRUE(transaction.isActive());
    ASSERT_TRUE(query.fetch());
    EXPECT_EQ(query.asInteger(0), 0);
}

TEST_F(ConnectionTest, RetainingVerbsKeepTheTransactionAndDecideWhatOthersSee) {
    Database database(test::client(), {path, ""});
    Transaction transaction(database);
    Statement insert(transaction);
    insert.setSql("INSERT INTO STOKGRUP (KAYNO, ADI) VALUES (:KAYNO, :ADI)");
    Sql other(path);

    insert.setInteger("KAYNO", 1);
    insert.setText("ADI", "KEPT");
    insert.execute();
    transaction.commitRetaining();
    EXPECT_TRUE(transaction.isActive());

    insert.setInteger("KAYNO", 2);
    insert.setText("ADI", "UNDONE");
    insert.execute();
    transaction.rollbackRetaining();
    EXPECT_TRUE(transaction.isActive());

    insert.setInteger("KAYNO", 3);
    insert.setText("ADI", "AFTER");
    insert.execute();
    transaction.commitRetaining();

    const auto rows = other.rows("SELECT KAYNO FROM STOKGRUP ORDER BY KAYNO");
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0][0], "1");
    EXPECT_EQ(rows[1][0], "3");
}

TEST_F(ConnectionTest, ProgramEndCommitsTheActiveTransaction) {
    {
        Session session(test::client(), {path, ""});
        Statement insert(session.transaction());
        insert.setSql("INSERT INTO STOKGRUP (KAYNO, ADI) VALUES (7, 'SON')");
        insert.execute();
        // The session ends here, as at the program's end.
    }
    Sql other(path);
    EXPECT_EQ(other.count("SELECT COUNT(*) FROM STOKGRUP WHERE KAYNO = 7"), 1);
}

// Only the session's end commits; a transaction that goes away while active
// takes its uncommitted work with it.
TEST_F(ConnectionTest, TransactionDestroyedWhileActiveRollsBack) {
    {
        Database database(test::client(), {path, ""});
        Transaction transaction(database);
        Statement insert(transaction);
        insert.setSql("INSERT INTO STOKGRUP (KAYNO, ADI) VALUES (8, 'YARIM')");
        insert.execute();
        EXPECT_TRUE(transaction.isActive());
    }
    EXPECT_EQ(Sql(path).count("SELECT COUNT(*) FROM STOKGRUP"), 0);
}

TEST_F(ConnectionTest, ProgramEndAfterAFailedConnectDoesNothing) {
    Session session(test::client(), {dir.file("missing.fdb"), ""});
    EXPECT_THROW(session.open(), DbError);
    EXPECT_FALSE(session.isConnected());
    EXPECT_FALSE(session.transaction().isActive());
    session.close(); // nothing to commit or detach, and nothing raised
}

TEST_F(ConnectionTest, ErrorTextIsTheClientsLinesJoinedByCrLfWithoutFinalPeriod) {
    Database database(test::client(), {dir.file("missing.fdb"), ""});
    try {
        database.connect();
        FAIL() << "attached to a missing file";
    } catch (const DbError& error) {
        const std::string text = error.what();
        EXPECT_NE(text.find("\r\n"), std::string::npos) << text;
        for (std::size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at + 1)) {
            EXPECT_EQ(text[at - 1], '\r') << "bare line feed in: " << text;
        }
        EXPECT_NE(text.find("missing.fdb"), std::string::npos) << text;
        EXPECT_NE(text.back(), '.') << text;
        EXPECT_NE(error.gdsCode(), 0);
    }
}

TEST_F(ConnectionTest, CommitVerbsRefuseWhenTheTransactionIsNotActive) {
    Database database(test::client(), {path, ""});
    Transaction transaction(database);
    EXPECT_THROW(transaction.start(), UsageError);
    database.connect();
    EXPECT_THROW(transaction.commitRetaining(), UsageError);
    EXPECT_THROW(transaction.rollbackRetaining(), UsageError);
    transaction.start();
    transaction.commit();
    EXPECT_FALSE(transaction.isActive());
}

// Qt switches every program to the user's locale at start; Debian's client
// misreads its configuration under the Turkish one unless shielded from it.
TEST_F(ConnectionTest, AttachesUnderTheTurkishProcessLocale) {
    const std::string previous = std::setlocale(LC_ALL, nullptr);
    const char* turkish = platform::kIsWindows ? "Turkish_Turkey.1254" : "tr_TR.UTF-8";
    if (!std::setlocale(LC_ALL, turkish)) GTEST_SKIP() << turkish << " is not available on this machine";
    try {
        Database database(test::client(), {path, ""});
        Transaction transaction(database);
        Statement query(transaction);
        query.setSql("SELECT COUNT(*) FROM RDB$DATABASE");
        query.execute();
        ASSERT_TRUE(query.fetch());
        EXPECT_EQ(query.asInteger(0), 1);
    } catch (...) {
        std::setlocale(LC_ALL, previous.c_str());
        throw;
    }
    std::setlocale(LC_ALL, previous.c_str());
}

// Turkish desktops give folders and files Turkish names, and users choose
// passwords with Turkish letters (the embedded engine takes any password, but
// the client still has to pass it on). Paths and the password are the
// system's UTF-8 text.
struct TurkishTextCase {
    const char* name;
    const char* folder;
    const char* file;
    const char* password;
};

void PrintTo(const TurkishTextCase& c, std::ostream* out) { *out << c.name; }

class TurkishTextTest : public ConnectionTest, public ::testing::WithParamInterface<TurkishTextCase> {};

TEST_P(TurkishTextTest, AttachesAndWrites) {
    const TurkishTextCase& c = GetParam();
    const std::filesystem::path folder = dir.path() / test::pathFromUtf8(c.folder);
    std::filesystem::create_directories(folder);
    const std::string moved = test::utf8FromPath(folder / test::pathFromUtf8(c.file));
    std::filesystem::rename(test::pathFromUtf8(path), test::pathFromUtf8(moved));
    {
        Database database(test::client(), {moved, c.password});
        Transaction transaction(database);
        Statement insert(transaction);
        insert.setSql("INSERT INTO STOKGRUP (KAYNO, ADI) VALUES (1, 'KAMU')");
        insert.execute();
        transaction.commitRetaining();
    }
    EXPECT_EQ(Sql(moved, c.password).count("SELECT COUNT(*) FROM STOKGRUP"), 1);
}

INSTANTIATE_TEST_SUITE_P(Cases, TurkishTextTest,
                         ::testing::Values(TurkishTextCase{"FolderName", "Eczane Şubesi", "ECZANE.FDB", ""},
                                           TurkishTextCase{"FileName", "ayşe", "İLAÇ-ğüşöçı.fdb", ""},
                                           TurkishTextCase{"Password", "eczane", "ECZANE.FDB", "Şifre-ğüşİ"}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace tesvira
