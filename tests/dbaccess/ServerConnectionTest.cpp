// Connections through a Firebird server: a private server started on a free
// loopback port, with a SYSDBA password of its own.
#include "dbaccess/Error.h"
#include "dbaccess/Session.h"
#include "support/LoopbackServer.h"
#include "support/Sql.h"
#include "support/TempDir.h"
#include "support/TestDatabase.h"

#include <gtest/gtest.h>

#include <filesystem>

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
    const std::filesystem::path folder = dir.path() / "Eczane Şubesi";
    std::filesystem::create_directories(folder);
    const std::string moved = (folder / "İLAÇ-ğüş.FDB").string();
    std::filesystem::rename(path, moved);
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

} // namespace
} // namespace tesvira
