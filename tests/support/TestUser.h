// The suite's normal user: an unprivileged account that the cases about a
// normal user's computer run their programs as, because that is how the
// program is used. The test run makes it when it is missing (useradd, as
// root; "tesvira-test", a system account without a home or a login), or
// uses an existing unprivileged one named by TESVIRA_TEST_USER. Every helper
// here throws std::runtime_error, saying why, when that cannot be done (the
// suite not started as root, no such user, useradd refused): a case that
// needs the normal user fails then, it never skips.
//
// The programs and folders such a case uses must be reachable by that user:
// the build tree may lie in a folder he cannot enter (a clone under /root),
// so a program is copied into a folder of his (reachableProgram) and the
// case's files go into a folder he owns (TestUserDir).
#pragma once

#include "support/ChildProcess.h"

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace tesvira::test {

struct TestUser {
    std::string name;
    uid_t uid = 0;
    gid_t gid = 0;
};

// The normal user, made on first use when missing; the same for the whole
// process.
const TestUser& testUser();

// argv run as the normal user (through setpriv): his user and group ids,
// no supplementary groups but the given ones.
std::vector<std::string> asTestUser(const std::vector<std::string>& argv, const std::vector<gid_t>& groups = {});

// The environment entries a program run as the normal user starts with, in
// place of the suite's (which are root's): HOME, USER and LOGNAME his, no
// XDG_RUNTIME_DIR unless runtimeFolder names one, no FIREBIRD_LOCK (the
// suite's would be root's; empty counts as none), and the leak checker's
// suppressions file (LSAN_OPTIONS) in a copy he can read.
std::vector<std::string> testUserEnvironment(const std::string& home, const std::string& runtimeFolder = "");

// Runs argv as the normal user to its end (see runProgram), the environment
// entries added to this process's.
ProgramResult runAsTestUser(const std::vector<std::string>& argv, const std::vector<std::string>& environment = {},
                            std::chrono::milliseconds timeout = std::chrono::minutes(5));

// A folder owned by the normal user (mode 0700) in a temporary folder he can
// enter, removed with everything in it.
class TestUserDir {
public:
    TestUserDir();
    ~TestUserDir();
    TestUserDir(const TestUserDir&) = delete;
    TestUserDir& operator=(const TestUserDir&) = delete;
    const std::filesystem::path& path() const noexcept { return path_; }
    std::string file(const std::string& name) const { return (path_ / name).string(); }
    // A folder in it, made and given to the normal user.
    std::string folder(const std::string& name) const;

private:
    std::filesystem::path path_;
};

// Gives a file or folder to the normal user (chown).
void giveToTestUser(const std::filesystem::path& path);

// A copy of the program (or any file) at path that the normal user may run
// and read, made once per process and kept until it ends; the copy's folder
// holds nothing else, so a tesvira copied there runs in installed mode (use a
// folder of the case's own for a tesvira.ini beside it).
std::string reachableProgram(const std::string& path);

} // namespace tesvira::test
