// The private server the server tests rely on: it serves several clients at
// once, holds its clients while paused, and comes back on the same port with
// its data after a stop or a kill.
#include "dbaccess/Error.h"

#include "support/LoopbackServer.h"
#include "support/Sql.h"
#include "support/TempDir.h"
#include "support/TestDatabase.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>

namespace tesvira {
namespace {

using namespace std::chrono_literals;
using test::Sql;

// Each test gets its own server, folder and database. path is built from dir, so it has to be
// declared after it.
class LoopbackServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Skipping in SetUp also keeps the test body from running.
        if (!server.controllable()) GTEST_SKIP() << "TESVIRA_TEST_SERVER names a server these tests may not control";
        test::createDatabase(path);
        // Written with a plain path, in-process. The temporary Sql detaches at the end of the
        // statement, before a client has the server open the same file.
        Sql(path).exec("INSERT INTO STOKGRUP (KAYNO, ADI) VALUES (1, 'KAMU')");
    }
    Sql client() { return Sql(server.connectionString(path), server.password()); }
    static constexpr const char* kGroupCount = "SELECT COUNT(*) FROM STOKGRUP";

    test::LoopbackServer server;
    test::TempDir dir;
    std::string path = dir.file("eczane.fdb");
};

TEST_F(LoopbackServerTest, ServesSeveralClientsAtOnce) {
    Sql first = client();
    Sql second = client();
    first.exec("INSERT INTO STOKGRUP (KAYNO, ADI) VALUES (2, 'MAMA')");
    EXPECT_EQ(second.count(kGroupCount), 2);
    second.exec("INSERT INTO STOKGRUP (KAYNO, ADI) VALUES (3, 'SERUM')");
    EXPECT_EQ(first.count(kGroupCount), 3);
    // MON$REMOTE_PROTOCOL is null for attachments that do not come over the network, so the 2
    // shows that both clients really go through the server.
    EXPECT_EQ(first.count("SELECT COUNT(*) FROM MON$ATTACHMENTS WHERE MON$REMOTE_PROTOCOL IS NOT NULL"), 2);
}

TEST_F(LoopbackServerTest, PausedServerHoldsItsClientsUntilResumed) {
    Sql connected = client();
    EXPECT_EQ(connected.count(kGroupCount), 1);
    server.pause();
    // The query blocks until the server runs again, so it needs a thread of its own.
    auto answer = std::async(std::launch::async, [&] { return connected.count(kGroupCount); });
    // EXPECT rather than ASSERT matters here: leaving the test before resume() would block in the
    // destructor of the future, which waits for the answer.
    EXPECT_EQ(answer.wait_for(500ms), std::future_status::timeout) << "a paused server answered";
    server.resume();
    EXPECT_EQ(answer.get(), 1);
}

// A way to end the server, as a member function pointer, with the name used in test names and
// messages.
struct Ending {
    const char* name;
    void (test::LoopbackServer::*end)();
};
// Found by GoogleTest, which otherwise prints the bytes of the struct.
void PrintTo(const Ending& ending, std::ostream* out) { *out << ending.name; }

class LoopbackServerEndTest : public LoopbackServerTest, public ::testing::WithParamInterface<Ending> {};

TEST_P(LoopbackServerEndTest, EndedServerDropsItsClientsAndStartsAgainOnTheSamePortWithItsData) {
    Sql connected = client();
    connected.exec("INSERT INTO STOKGRUP (KAYNO, ADI) VALUES (2, 'MAMA')");
    const int port = server.port();
    (server.*GetParam().end)();
    EXPECT_FALSE(server.running());
    // The old connection does not survive the end of the server, so the count after the restart
    // comes from a new client.
    EXPECT_THROW(connected.count(kGroupCount), Error);
    server.start();
    EXPECT_EQ(server.port(), port);
    // One row from SetUp and one committed before the end.
    EXPECT_EQ(client().count(kGroupCount), 2);
}

INSTANTIATE_TEST_SUITE_P(StopOrKill, LoopbackServerEndTest,
                         ::testing::Values(Ending{"stop", &test::LoopbackServer::stop},
                                           Ending{"kill", &test::LoopbackServer::kill}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace tesvira
