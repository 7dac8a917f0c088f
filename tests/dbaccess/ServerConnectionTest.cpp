// Connections through a Firebird server: a private server started on a free
// loopback port, with a SYSDBA password of its own.
#include "dbaccess/Error.h"
#include "dbaccess/Session.h"
#include "platform/DatabasePaths.h"

#include "support/LoopbackServer.h"
#include "support/Sql.h"
#include "support/SystemText.h"
#include "support/TempDir.h"
#include "support/TestDatabase.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <future>
#include <thread>

namespace tesvira {
namespace {

using test::TempDir;

class ServerConnectionTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { server = new test::LoopbackServer("Eczane-2026"); }
    static void TearDownTestSuite() {
        delete server;
        server = nullptr;
    }
    void SetUp() override {
        test::createDatabase(path);
        test::Sql(path).exec("INSERT INTO STOKGRUP (KAYNO, ADI) VALUES (1, 'KAMU')");
    }
    // A test that paused or ended the shared server and failed halfway
    // leaves it running for the next.
    void TearDown() override {
        if (!server->controllable()) return;
        server->resume();
        server->start();
    }

    static test::LoopbackServer* server;
    TempDir dir;
    std::string path = dir.file("eczane.fdb");
};

test::LoopbackServer* ServerConnectionTest::server = nullptr;

TEST_F(ServerConnectionTest, WrongOrMissingPasswordGivesTheServersError) {
    for (const std::string password : {"wrong", ""}) {
        Database database(test::client(), {server->connectionString(path), password});
        try {
            database.connect();
            FAIL() << "attached with password '" << password << "'";
        } catch (const DbError& error) {
            EXPECT_NE(std::string(error.what()).find("user name and password are not defined"), std::string::npos)
                << error.what();
            EXPECT_TRUE(error.loginRefused());
            EXPECT_FALSE(error.connectionLost());
        }
        EXPECT_FALSE(database.isConnected());
    }
}

TEST_F(ServerConnectionTest, CardAndPriceGoThroughTheServerEndToEnd) {
    {
        Session session(test::client(), {server->connectionString(path), server->password()});
        Catalogue& catalogue = session.catalogue();
        session.open();
        EXPECT_EQ(session.firstGroupKey(), 1);
        EXPECT_EQ(catalogue.findStockCode("8691234567890"), 0);
        const std::int32_t code = catalogue.nextStockCode();
        ASSERT_NO_THROW(catalogue.insertCard(code, "8691234567890", "SUNUCU", 1, 8, 25));
        session.transaction().commitRetaining();
        ASSERT_NO_THROW(catalogue.updatePrice(code, OleDate{39479}, 10));
        EXPECT_EQ(catalogue.findStockCode("8691234567890"), code);
        // The session's end commits the price call and detaches from the server.
    }
    test::Sql check(server->connectionString(path), server->password());
    EXPECT_EQ(check.count("SELECT COUNT(*) FROM STOKFIYAT"), 1);
}

// "host/port:path" to a database under a folder and a file with Turkish names.
TEST_F(ServerConnectionTest, PathWithTurkishLettersOpensThroughTheServer) {
    const std::filesystem::path folder = dir.path() / test::pathFromUtf8("Eczane Şubesi");
    std::filesystem::create_directories(folder);
    const std::string moved = test::utf8FromPath(folder / test::pathFromUtf8("İLAÇ-ğüş.FDB"));
    std::filesystem::rename(test::pathFromUtf8(path), test::pathFromUtf8(moved));
    const std::string remote = server->connectionString(moved);
    test::Sql(remote, server->password()).exec("INSERT INTO STOKGRUP (KAYNO, ADI) VALUES (2, 'SUBE')");
    EXPECT_EQ(test::Sql(remote, server->password()).count("SELECT COUNT(*) FROM STOKGRUP"), 2);
}

// A SYSDBA password with Turkish letters, as the server's other clients set
// it: accepted as it is, and not mistaken for its ASCII look-alike.
TEST_F(ServerConnectionTest, PasswordWithTurkishLettersIsAcceptedExactly) {
    const std::string password = "Şifre-ğüşİ";
    test::LoopbackServer turkish(password);
    const std::string remote = turkish.connectionString(path);
    {
        Database database(test::client(), {remote, password});
        database.connect();
        EXPECT_TRUE(database.isConnected());
    }
    Database lookAlike(test::client(), {remote, "Sifre-gusI"});
    try {
        lookAlike.connect();
        FAIL() << "attached with the ASCII look-alike of the password";
    } catch (const DbError& error) {
        EXPECT_NE(std::string(error.what()).find("user name and password are not defined"), std::string::npos)
            << error.what();
    }
}

// A Windows drive path would reach the Linux client as a server named "C" (a
// name looked up on the network); it is refused before, with the tool's own
// text. On Windows it is a file of this computer, and a missing one is said
// to be so. The same text after a server's name is that server's path and
// goes on to the server, which answers for it.
TEST_F(ServerConnectionTest, WindowsDrivePathIsRefusedButAServersOwnPathIsPassedOn) {
    const std::string drivePath = "C:\\KOVRANT\\DATABASE\\ECZANE.FDB";
    Database local(test::client(), {drivePath, ""});
    if (platform::kDrivePathsAreLocal) {
        // A file of this computer there, which the client looks for.
        try {
            local.connect();
            FAIL() << "attached to " << drivePath;
        } catch (const DbError& error) {
            EXPECT_EQ(std::string(error.what()).rfind("Veritabanı Dosyası Bulunamadı Ya Da Açılamadı: " + drivePath, 0),
                      0U)
                << error.what();
        }
    } else {
        try {
            local.connect();
            FAIL() << "attached to " << drivePath;
        } catch (const DbError& error) {
            FAIL() << "handed to the client: " << error.what();
        } catch (const Error& error) {
            const std::string text = error.what();
            EXPECT_NE(text.find(drivePath), std::string::npos) << text;
            EXPECT_NE(text.find("tesvira.ini Dosyasında [database] Bölümüne path="), std::string::npos) << text;
        }
    }
    EXPECT_FALSE(local.isConnected());

    Database remote(test::client(), {server->connectionString(drivePath), server->password()});
    EXPECT_THROW(remote.connect(), DbError);
}

struct ServerEnding {
    const char* name;
    void (test::LoopbackServer::*end)();
};

void PrintTo(const ServerEnding& ending, std::ostream* out) { *out << ending.name; }

class LostConnectionTest : public ServerConnectionTest, public ::testing::WithParamInterface<ServerEnding> {};

// The server stops or crashes under an open session. While it is down, every
// call fails as a lost connection and attaching again fails too, leaving the
// session without a connection; once it is back, attaching again gives a
// session that reads and writes as before, in the same transaction settings.
TEST_P(LostConnectionTest, SessionAttachesAgainOnceTheServerIsBack) {
    if (!server->controllable()) GTEST_SKIP() << "TESVIRA_TEST_SERVER names a server this test may not stop";
    Session session(test::client(), {server->connectionString(path), server->password()});
    session.open();
    ASSERT_EQ(session.firstGroupKey(), 1);
    const std::string connection = server->connectionString(path);
    const std::string host = connection.substr(0, connection.find(':'));

    (server->*GetParam().end)();
    for (int call = 0; call < 2; ++call) {
        try {
            session.catalogue().findStockCode("8691234567890");
            FAIL() << "a call went through a server that is down";
        } catch (const DbError& error) {
            EXPECT_TRUE(error.connectionLost()) << error.what();
            EXPECT_EQ(std::string(error.what()).rfind("Sunucuyla Bağlantı Koptu: " + host + "\r\n", 0), 0U)
                << error.what();
        }
    }
    try {
        session.reconnect();
        ADD_FAILURE() << "attached to a server that is down";
    } catch (const DbError& error) {
        // On Windows a refusal that does not name the path says first which
        // one it tried.
        const std::string named =
            platform::kDrivePathsAreLocal ? "Veritabanına Bağlanılamadı: " + connection + "\r\n" : std::string();
        EXPECT_EQ(std::string(error.what())
                      .rfind(named + "Sunucuya Bağlanılamadı (Kapalı Ya Da Erişilemiyor): " + host + "\r\n", 0),
                  0U)
            << error.what();
    }
    EXPECT_FALSE(session.isConnected());
    EXPECT_TRUE(session.groups().empty());
    server->start();
    session.reconnect(); // as the user's next action does

    // Down and back while the session was away: the first call tells.
    server->stop();
    server->start();
    try {
        session.readGroups();
        FAIL() << "the old attachment still worked";
    } catch (const DbError& error) {
        EXPECT_TRUE(error.connectionLost()) << error.what();
    }
    session.reconnect();
    EXPECT_TRUE(session.isConnected());
    EXPECT_TRUE(session.transaction().isActive());
    EXPECT_EQ(session.firstGroupKey(), 1);
    const std::int32_t code = session.catalogue().nextStockCode();
    session.catalogue().insertCard(code, "8691234567890", "YENIDEN", 1, 8, 25);
    session.transaction().commitRetaining();
    test::Sql check(server->connectionString(path), server->password());
    EXPECT_EQ(check.count("SELECT COUNT(*) FROM STOK WHERE BARKOD1 = '8691234567890'"), 1);
}

INSTANTIATE_TEST_SUITE_P(StopOrKill, LostConnectionTest,
                         ::testing::Values(ServerEnding{"stop", &test::LoopbackServer::stop},
                                           ServerEnding{"kill", &test::LoopbackServer::kill}),
                         [](const auto& info) { return std::string(info.param.name); });

// An attachment that another connection ended (as a copy of the tool ends an
// abandoned import's) says so at its next call. After that no call on it goes
// to the server, which may never read that connection again: every further
// call fails at once with that same error, also while the server is paused,
// and the session's end commits nothing and detaches. Attaching again works.
TEST_F(ServerConnectionTest, AnAttachmentTheServerEndedTakesNoMoreCalls) {
    using namespace std::chrono_literals;
    if (!server->controllable()) GTEST_SKIP() << "TESVIRA_TEST_SERVER names a server this test may not pause";
    const std::string remote = server->connectionString(path);
    Session session(test::client(), {remote, server->password()});
    session.open();
    const std::int64_t ended = session.catalogue().attachmentId();
    test::Sql(remote, server->password())
        .exec("DELETE FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID = " + std::to_string(ended));
    std::vector<long> endedCodes;
    try {
        session.catalogue().findStockCode("8691234567890");
        FAIL() << "the ended attachment still answered";
    } catch (const DbError& error) {
        EXPECT_TRUE(error.connectionLost()) << error.what();
        endedCodes = error.gdsCodes();
    }
    EXPECT_TRUE(session.database().isLost());

    server->pause();
    auto rest = std::async(std::launch::async, [&session] {
        std::vector<std::vector<long>> codes;
        const std::function<void()> calls[] = {
            [&session] { session.catalogue().findStockCode("8691234567890"); },
            [&session] { session.transaction().commitRetaining(); },
            [&session] { session.transaction().commit(); },
        };
        for (const auto& call : calls) {
            try {
                call();
                codes.emplace_back();
            } catch (const DbError& error) {
                codes.push_back(error.gdsCodes());
            }
        }
        session.close();
        return codes;
    });
    const bool atOnce = rest.wait_for(20s) == std::future_status::ready;
    server->resume();
    // A call that went to the paused server might never return: the server's
    // end breaks the connection and lets it return.
    if (!atOnce) server->kill();
    EXPECT_TRUE(atOnce) << "a call on the ended attachment went to the server";
    EXPECT_EQ(rest.get(), (std::vector<std::vector<long>>(3, endedCodes)));
    EXPECT_FALSE(session.isConnected());
    server->start();

    session.reconnect();
    EXPECT_FALSE(session.database().isLost());
    EXPECT_NE(session.catalogue().attachmentId(), ended);
    EXPECT_EQ(session.catalogue().findStockCode("8691234567890"), 0);
}

// An attach to a server that does not answer gives up after the settings'
// connect time-out, here a second instead of the real 15 s (which the
// window's start-up test waits for), with the client's error.
TEST_F(ServerConnectionTest, AttachGivesUpOnAServerThatDoesNotAnswerAfterTheSettingsTimeOut) {
    using namespace std::chrono_literals;
    if (!server->controllable()) GTEST_SKIP() << "TESVIRA_TEST_SERVER names a server this test may not pause";
    ConnectionSettings settings{server->connectionString(path), server->password()};
    settings.connectTimeoutSeconds = 1;
    Database database(test::client(), settings);
    server->pause();
    auto attach = std::async(std::launch::async, [&database]() -> std::string {
        try {
            database.connect();
            return "attached";
        } catch (const DbError& error) {
            return error.what();
        }
    });
    // Well before the real time-out would end the wait.
    const bool gaveUp = attach.wait_for(std::chrono::seconds(ConnectionSettings::kConnectTimeoutSeconds) - 3s) ==
                        std::future_status::ready;
    server->resume();
    EXPECT_TRUE(gaveUp) << "the attach waited longer than its time-out";
    const std::string outcome = attach.get();
    EXPECT_NE(outcome.find("connection rejected by remote interface"), std::string::npos) << outcome;
    EXPECT_FALSE(database.isConnected());
}

// A call that waits for a server that does not answer is timed while it
// waits, so that the window can say so; after it returns no call is.
TEST_F(ServerConnectionTest, CallThatWaitsForAPausedServerIsTimed) {
    using namespace std::chrono_literals;
    if (!server->controllable()) GTEST_SKIP() << "TESVIRA_TEST_SERVER names a server this test may not pause";
    Session session(test::client(), {server->connectionString(path), server->password()});
    session.open();
    const FbClient& client = test::client();
    EXPECT_EQ(client.currentCallDuration(), std::chrono::steady_clock::duration::zero());

    server->pause();
    auto lookup =
        std::async(std::launch::async, [&session] { return session.catalogue().findStockCode("8691234567890"); });
    bool timed = false;
    for (const auto deadline = std::chrono::steady_clock::now() + 20s; std::chrono::steady_clock::now() < deadline;) {
        if (client.currentCallDuration() >= 500ms) {
            timed = true;
            break;
        }
        std::this_thread::sleep_for(20ms);
    }
    EXPECT_EQ(lookup.wait_for(0s), std::future_status::timeout) << "a paused server answered";
    server->resume();
    EXPECT_TRUE(timed);
    EXPECT_EQ(lookup.get(), 0);
    EXPECT_EQ(client.currentCallDuration(), std::chrono::steady_clock::duration::zero());
}

} // namespace
} // namespace tesvira
