// The core's database side built for Windows, against a real Firebird under
// Wine: the client library loaded as fbclient.dll (the tests' bridge to
// Debian's client, which the tests' prefix offers in its system folder), a
// pharmacy database that tests/windows/run_windows_tests.sh prepares on the
// Linux side (TESVIRA_WINDOWS_TEST_DATABASE), embedded and, when the script
// started one, through the private loopback server
// (TESVIRA_WINDOWS_TEST_SERVER_DATABASE, ISC_PASSWORD).
#include "dbaccess/Cp1254.h"
#include "dbaccess/Database.h"
#include "dbaccess/Error.h"
#include "dbaccess/FbClient.h"
#include "dbaccess/Session.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace tesvira {
namespace {

std::string environment(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

const FbClient& client() {
    static const FbClient library("fbclient.dll");
    return library;
}

// On Windows the attach block ends with isc_dpb_utf8_filename (77, empty):
// the path, the user and the password are UTF-8, whatever the ANSI code page
// (Linux's block, tests/dbaccess/ConnectionTest.cpp, has no such item).
TEST(ParameterBlocksOnWindows, TheAttachBlockSaysItsStringsAreUtf8) {
    const std::string readWrite = Database::parameterBlock("SYSDBA", "şifre");
    EXPECT_EQ(readWrite.substr(readWrite.size() - 2), std::string("\x4d\x00", 2));
    EXPECT_EQ(readWrite.substr(0, 17), std::string("\x01\x1c\x06SYSDBA\x1d\x06şifre"));
    const std::string readOnly = Database::parameterBlock("SYSDBA", "pw", AccessMode::ReadOnly);
    EXPECT_EQ(readOnly, std::string("\x01\x1c\x06SYSDBA\x1d\x02pw\x30\x07WIN1254") +
                            std::string("\x39\x04\x0f\x00\x00\x00", 6) + std::string("\x4d\x00", 2));
}

// The groups as the script wrote them, in the list's order (by name).
std::vector<std::string> groupNames(Session& session) {
    std::vector<std::string> names;
    for (const StockGroup& group : session.groups()) names.push_back(utf8FromCp1254(group.name));
    return names;
}

struct Target {
    const char* name;
    const char* variable;
};

class FirebirdWindowsTest : public ::testing::TestWithParam<Target> {};

TEST_P(FirebirdWindowsTest, SessionReadsTheTurkishGroups) {
    const std::string database = environment(GetParam().variable);
    if (database.empty() && std::string(GetParam().variable) == "TESVIRA_WINDOWS_TEST_SERVER_DATABASE")
        GTEST_SKIP() << "no loopback server (run through tests/windows/run_windows_tests.sh)";
    ASSERT_FALSE(database.empty()) << GetParam().variable
                                   << " is not set: run through tests/windows/run_windows_tests.sh";
    Session session(client(), {database, environment("ISC_PASSWORD")});
    session.open();
    EXPECT_EQ(groupNames(session), (std::vector<std::string>{"Bebek Ürünleri", "İLAÇ", "Şurup"}));
    EXPECT_TRUE(session.hasGroup(2));
    EXPECT_FALSE(session.hasGroup(99));
    session.close();
}

INSTANTIATE_TEST_SUITE_P(Targets, FirebirdWindowsTest,
                         ::testing::Values(Target{"Embedded", "TESVIRA_WINDOWS_TEST_DATABASE"},
                                           Target{"LoopbackServer", "TESVIRA_WINDOWS_TEST_SERVER_DATABASE"}),
                         [](const ::testing::TestParamInfo<Target>& info) { return std::string(info.param.name); });

// A database that is not there: the client's refusal names the path it tried,
// as UTF-8 (a folder with Turkish letters).
TEST(FirebirdWindowsErrorTest, FailedAttachNamesThePath) {
    const std::string database = environment("TESVIRA_WINDOWS_TEST_DATABASE");
    ASSERT_FALSE(database.empty());
    const std::string missing = database.substr(0, database.find_last_of("/\\") + 1) + "Şube İĞÜ/YOK.FDB";
    try {
        Database(client(), {missing, ""}).connect();
        ADD_FAILURE() << "attached to " << missing;
    } catch (const Error& error) {
        const std::string text = error.what();
        EXPECT_NE(text.find(missing), std::string::npos) << text;
    }
}

} // namespace
} // namespace tesvira
