// The engine's version as the client tells it, read from isc_database_info's
// answer, and read from real attachments (embedded, and over the loopback
// server).
#include "dbaccess/Database.h"
#include "dbaccess/ServerVersion.h"

#include "support/LoopbackServer.h"
#include "support/TempDir.h"
#include "support/TestDatabase.h"

#include <gtest/gtest.h>

#include <ibase.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace tesvira {
namespace {

// isc_info_firebird_version's answer: the item, its length, the count of
// lines and each line with its length, then the end of the answer.
std::string answerWith(const std::vector<std::string>& lines) {
    // The count of lines and each line's length take one byte, the length of the whole item two,
    // low byte first. For the one line WI-V2.5.9 the item is 01 09 and nine characters, 11 bytes,
    // so its length is written as 0B 00.
    std::string item(1, static_cast<char>(lines.size()));
    for (const std::string& line : lines) item += static_cast<char>(line.size()) + line;
    std::string answer(1, static_cast<char>(isc_info_firebird_version));
    answer += static_cast<char>(item.size() & 0xff);
    answer += static_cast<char>(item.size() >> 8);
    // The zero bytes after the end mark stand for the unused rest of a buffer: the reader is given
    // more bytes than the answer fills.
    return answer + item + static_cast<char>(isc_info_end) + std::string(16, '\0');
}

// One answer and what must be read from it. An empty version means that no version may be given;
// older is compared only when there is one.
struct AnswerCase {
    const char* name;
    std::string answer;
    std::optional<std::pair<int, int>> version;
    bool older = false;
};

TEST(ServerVersionAnswer, TheEnginesLineGivesTheVersion) {
    // The strings with zero bytes are built with their lengths, since a plain literal would end at
    // its first zero. Here the item is the error mark, its length 4 (04 00) and four bytes of
    // content.
    const std::string unknownItem = std::string(1, static_cast<char>(isc_info_error)) + std::string("\x04\x00", 2) +
                                    std::string("\x00\x00\x00\x00", 4) + static_cast<char>(isc_info_end);
    const std::string cutShort = std::string(1, static_cast<char>(isc_info_truncated));
    // 2.5 is the lowest version here that is not older than the minimum, and 10.0 fails if only
    // one digit of the major is read. The last case keeps 8 bytes: three of item and length, the
    // count, the line length 9 and only WI- of the line.
    const AnswerCase cases[] = {
        {"2.5 over the network (the engine's line first)",
         answerWith({"WI-V2.5.9.27139 Firebird 2.5", "WI-V2.5.9.27139 Firebird 2.5/tcp (eczane)/P12"}),
         std::pair{2, 5}},
        {"3.0 embedded", answerWith({"LI-V3.0.11.33703 Firebird 3.0"}), std::pair{3, 0}},
        {"2.1", answerWith({"WI-V2.1.7.18553 Firebird 2.1"}), std::pair{2, 1}, true},
        {"1.5", answerWith({"WI-V1.5.6.5026 Firebird 1.5"}), std::pair{1, 5}, true},
        {"a major of two digits", answerWith({"WI-V10.0.1.1 Firebird 10.0"}), std::pair{10, 0}},
        {"an engine that does not know the item", unknownItem, std::nullopt},
        {"an answer cut short", cutShort, std::nullopt},
        {"no version in the line", answerWith({"InterBase"}), std::nullopt},
        {"no line", answerWith({}), std::nullopt},
        {"a line longer than the answer", answerWith({"WI-V2.5.9"}).substr(0, 8), std::nullopt},
    };
    for (const AnswerCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<ServerVersion> version = serverVersionFromInfo(c.answer);
        // A mismatch ends the test here, so below this line both versions are present or both are
        // missing, and c.version can be dereferenced once version is known to be set.
        ASSERT_EQ(version.has_value(), c.version.has_value());
        if (!version) continue;
        EXPECT_EQ(std::pair(version->major, version->minor), *c.version);
        EXPECT_EQ(version->olderThanMinimum(), c.older);
    }
}

TEST(ServerVersionOfAnAttachment, EmbeddedAndOverTheServerTheEngineTellsIt) {
    test::TempDir dir;
    const std::string path = dir.file("eczane.fdb");
    test::createDatabase(path);
    test::LoopbackServer server("Eczane-2026");
    // The bare path with an empty password attaches embedded, the server's connection string goes
    // over the loopback. The Database lives inside the loop, so the first is destroyed before the
    // second attaches to the same file.
    for (const ConnectionSettings& settings :
         {ConnectionSettings{path, ""}, ConnectionSettings{server.connectionString(path), server.password()}}) {
        SCOPED_TRACE(settings.databasePath);
        Database database(test::client(), settings);
        database.connect();
        const std::optional<ServerVersion> version = database.serverVersion();
        ASSERT_TRUE(version.has_value());
        // A lower bound, so that the test does not depend on the exact engine installed; the text
        // read is printed when it fails.
        EXPECT_GE(version->major, 3) << version->text;
        EXPECT_FALSE(version->olderThanMinimum());
        EXPECT_NE(version->text.find("Firebird"), std::string::npos) << version->text;
        EXPECT_TRUE(database.isConnected());
    }
}

#ifdef _WIN32
// Through the tests' client bridge, told to answer as a Firebird 2.1 engine:
// the Windows program, whose attach sends UTF-8 that such an engine reads
// otherwise, detaches at once and says which version it met and what it
// needs; the engine's own version is not refused.
TEST(ServerVersionOfAnAttachment, AnEngineOlderThan25IsRefusedOnWindows) {
    test::TempDir dir;
    const std::string path = dir.file("eczane.fdb");
    test::createDatabase(path);
    struct Told {
        const char* version;
        const char* refusal; // empty: attached
    };
    for (const Told& told : {Told{"WI-V2.1.7.18553 Firebird 2.1",
                                  "Veritabanı Sunucusu Firebird 2.1 (%): Tesvira Firebird 2.5 Ya Da Sonraki Bir Sürüm "
                                  "İster\r\nSunucuyu Firebird 2.5 Ya Da Sonraki Bir Sürüme Yükseltiniz"},
                             Told{"WI-V2.5.9.27139 Firebird 2.5", ""}}) {
        SCOPED_TRACE(told.version);
        // Set before the attach, which is when the engine's version decides between refusal and
        // connection.
        ASSERT_EQ(_putenv_s("FBCLIENT_BRIDGE_ENGINE_VERSION", told.version), 0);
        Database database(test::client(), {path, ""});
        // Stays empty when connect() does not throw, so the one comparison below covers both the
        // refusal and the accepted engine.
        std::string refusal;
        try {
            database.connect();
        } catch (const Error& error) {
            refusal = error.what();
        }
        std::string expected = told.refusal;
        // The temporary path differs from run to run, so the expected text holds % in its place.
        // The empty text of the accepted engine has no % and stays empty.
        if (const std::size_t at = expected.find('%'); at != std::string::npos) expected.replace(at, 1, path);
        EXPECT_EQ(refusal, expected);
        EXPECT_EQ(database.isConnected(), expected.empty());
    }
    // An empty value removes the variable from the environment, so tests that run later in this
    // process do not meet the pretended version.
    _putenv_s("FBCLIENT_BRIDGE_ENGINE_VERSION", "");
}
#endif

} // namespace
} // namespace tesvira
