// The program on a normal user's computer: every case runs it (and the
// engines it meets) as the suite's normal user (support/TestUser.h), from a
// copy in a folder of his, on a database file of his, on the embedded engine,
// whose shared lock folder (/tmp/firebird) belongs to the group firebird or
// to whoever made it first. The shared folder itself is never used here: the
// user cannot use it, and folders that stand for it are made per case.
#include "dbaccess/Cp1254.h"

#include "support/ChildProcess.h"
#include "support/FirebirdTools.h"
#include "support/Sql.h"
#include "support/StockListWriter.h"
#include "support/TempDir.h"
#include "support/TestDatabase.h"
#include "support/TestUser.h"
#include "support/ToolRun.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <grp.h>
#include <memory>
#include <pwd.h>
#include <sstream>
#include <thread>

#ifndef TESVIRA_PROGRAM
#error "TESVIRA_PROGRAM must name the tesvira executable"
#endif

namespace tesvira {
namespace {

namespace fs = std::filesystem;
using test::fileText;
using test::Sql;
using test::TestUserDir;
using test::ToolRun;

constexpr auto kTimeout = std::chrono::seconds(120);

gid_t firebirdGroup() {
    const group* entry = ::getgrnam("firebird");
    if (!entry) throw std::runtime_error("no group firebird (the Firebird package makes it)");
    return entry->gr_gid;
}

// A folder that the user did not make and may not use: root's, with the
// given group and mode, as the shared lock folder is left by the package
// (group firebird, 0770) or by another user who used it first (0700).
std::string foreignFolder(const std::string& path, gid_t group, fs::perms mode) {
    fs::create_directories(path);
    if (::chown(path.c_str(), 0, group) != 0) throw std::runtime_error("chown " + path);
    fs::permissions(path, mode);
    return path;
}

// A Firebird root of its own whose firebird.conf sets ServerMode (nothing:
// the default); its intl module a copy (through a link its character sets
// stay "not installed").
std::string firebirdRoot(const std::string& path, const std::string& serverMode) {
    fs::create_directories(path + "/intl");
    fs::copy_file(TESVIRA_FIREBIRD_INTL, path + "/intl/libfbintl.so", fs::copy_options::skip_existing);
    std::ofstream conf(path + "/firebird.conf");
    if (!serverMode.empty()) conf << "ServerMode = " << serverMode << "\n";
    return path;
}

class NormalUserTest : public ::testing::Test {
public:
    void SetUp() override {
        fs::copy_file(TESVIRA_PROGRAM, program);
        test::giveToTestUser(program);
        fs::permissions(runtime, fs::perms::owner_all);
        test::createDatabase(dbPath);
        {
            Sql setup(dbPath);
            setup.exec(cp1254FromUtf8("INSERT INTO STOKGRUP (KAYNO, ADI) VALUES (1, 'KAMU İLAÇ GRUBU')"));
            setup.exec("INSERT INTO STOKGRUP (KAYNO, ADI) VALUES (2, 'MAMA')");
            setup.exec("SET GENERATOR SKOD TO 500");
        }
        test::giveToTestUser(dbPath);
        std::ofstream(bin + "/tesvira.ini", std::ios::binary) << "[database]\npath=" << dbPath << "\n";
    }

    // The environment of a program run as the normal user: his home and
    // runtime folder, no display; an extra entry replaces one of its name.
    std::vector<std::string> environment(const std::vector<std::string>& extra = {}) const {
        std::vector<std::string> entries = test::testUserEnvironment(home, runtime);
        entries.insert(entries.end(), {"DISPLAY=", "WAYLAND_DISPLAY=", "QT_QPA_PLATFORM="});
        for (const std::string& entry : extra) {
            const std::string name = entry.substr(0, entry.find('=') + 1);
            std::erase_if(entries, [&](const std::string& e) { return e.rfind(name, 0) == 0; });
            entries.push_back(entry);
        }
        return entries;
    }

    // Runs argv as the normal user (with these supplementary groups); his
    // standard error goes to a file of its own.
    ToolRun runAsUser(const std::vector<std::string>& argv, const std::vector<std::string>& extraEnvironment = {},
                      const std::vector<gid_t>& groups = {}) {
        const std::string errPath = dir.file("stderr-" + std::to_string(++runs));
        const int errors = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        test::ChildProcessOptions options;
        options.standardError = errors;
        options.environment = environment(extraEnvironment);
        ToolRun result;
        {
            test::ChildProcess child(test::asTestUser(argv, groups), options);
            ::close(errors);
            result.status = child.wait(kTimeout);
            result.out = child.lines();
        }
        result.err = fileText(errPath);
        return result;
    }

    ToolRun tesvira(const std::vector<std::string>& arguments, const std::vector<std::string>& extra = {},
                    const std::vector<gid_t>& groups = {}) {
        std::vector<std::string> argv{program};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        return runAsUser(argv, extra, groups);
    }

    // isql as the normal user, with its own environment (its lock folder, its
    // Firebird root), connected to the database until the case ends; started
    // once the file is locked, nothing when it never gets there.
    std::unique_ptr<test::ChildProcess> holder(const std::vector<std::string>& extra) {
        const std::string script = dir.file("holder.sql");
        std::ofstream(script) << test::holderScript(dbPath);
        test::ChildProcessOptions options;
        options.ownProcessGroup = true;
        options.withStandardError = true;
        std::vector<std::string> holderExtra = extra;
        holderExtra.push_back("LC_ALL=C");
        options.environment = environment(holderExtra);
        auto child = std::make_unique<test::ChildProcess>(test::asTestUser(test::isqlHolderCommand(script)), options);
        const auto deadline = std::chrono::steady_clock::now() + kTimeout;
        while (!test::engineHoldsFile(dbPath)) {
            if (std::chrono::steady_clock::now() > deadline) return nullptr;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return child;
    }

    TestUserDir dir;
    std::string bin = dir.folder("bin");
    std::string home = dir.folder("ev");
    std::string runtime = dir.folder("run");
    std::string program = bin + "/tesvira";
    std::string dbPath = dir.file("eczane.fdb");
    int runs = 0;
};

// His own database file opens without a group change: the engine, which
// cannot use the shared lock folder, keeps its lock files in a folder of his
// own (Super mode, the default, opens the file exclusively). Imports write.
TEST_F(NormalUserTest, HisOwnDatabaseOpensWithALockFolderOfHisOwn) {
    const std::string list = dir.file("KAMUSTOK.TXT");
    test::writeList(list, test::newProducts(3));
    test::giveToTestUser(list);

    const ToolRun groups = tesvira({"--list-groups"});
    EXPECT_EQ(groups.exitStatus(), 0) << groups.all();
    EXPECT_EQ(groups.out, (std::vector<std::string>{"1\tKAMU İLAÇ GRUBU", "2\tMAMA"})) << groups.all();

    const ToolRun imported = tesvira({"--import", "--group", "1", "--list", list});
    EXPECT_EQ(imported.exitStatus(), 0) << imported.all();
    EXPECT_TRUE(fs::exists(runtime + "/tesvira-firebird/fb_init")) << "no lock files in his runtime folder";
    Sql check(dbPath);
    EXPECT_EQ(check.count("SELECT COUNT(*) FROM STOK WHERE STOKGRUP = 1"), 3);
}

// Where a lock folder of his own would not be safe (an engine that opens the
// file shared and relies on the common lock folder), the embedded engine is
// refused before it touches the file, saying what blocks it and how to mend
// it; in Super mode, set or by default, it opens.
TEST_F(NormalUserTest, EngineThatSharesTheFileIsRefusedAndSaysHowToMendIt) {
    struct Case {
        const char* serverMode;
        bool opens;
    };
    for (const Case& c : {Case{"", true}, Case{"Super", true}, Case{"ThreadedDedicated", true},
                          Case{"SuperClassic", false}, Case{"Classic", false}, Case{"ThreadedShared", false}}) {
        SCOPED_TRACE(std::string("ServerMode = ") + c.serverMode);
        const std::string root = firebirdRoot(dir.file(std::string("root-") + c.serverMode), c.serverMode);
        const ToolRun run = tesvira({"--list-groups"}, {"FIREBIRD=" + root});
        if (c.opens) {
            EXPECT_EQ(run.exitStatus(), 0) << run.all();
            continue;
        }
        EXPECT_NE(run.exitStatus(), 0) << run.all();
        EXPECT_TRUE(run.out.empty()) << run.all();
        EXPECT_EQ(run.err,
                  "tesvira: Firebird'ün Ortak Kilit Klasörü /tmp/firebird Bu Kullanıcıya Kapalı Ve Firebird "
                  "Motoru " +
                      std::string(c.serverMode) +
                      " Kipinde Çalışıyor (firebird.conf: ServerMode): Bu Kipte Veritabanı Dosyası Yalnızca "
                      "Ortak Kilit Klasörüyle Güvenle Açılabilir / Çözüm: Kullanıcıyı firebird Grubuna "
                      "Ekleyiniz (sudo adduser " +
                      test::testUser().name + " firebird) Ve Oturumu Kapatıp Yeniden Açınız.\n");
    }
}

// Another engine has the file open, with a lock folder other than this
// program's: an isql in Super mode (exclusive) or in Classic mode (shared,
// which a second Classic engine with another lock folder would join and write
// beside). The program never gets in: it says first that the database is
// open elsewhere; and under Classic itself it is refused before attaching.
TEST_F(NormalUserTest, FileHeldByAnotherEngineIsNeverOpenedASecondTime) {
    struct Case {
        const char* holderMode;
        const char* programMode; // nothing: the computer's configuration
        const char* says;
    };
    const std::string openElsewhere =
        "tesvira: Veritabanı Başka Bir Programda Ya Da Başka Bir Kullanıcıda Açık: " + dbPath +
        " (Orada Kapatınız Ya Da Veritabanına Sunucu Üzerinden Bağlanınız) / I/O error";
    for (const Case& c : {Case{"Super", "", openElsewhere.c_str()}, Case{"Classic", "", openElsewhere.c_str()},
                          Case{"Classic", "Classic", "tesvira: Firebird'ün Ortak Kilit Klasörü /tmp/firebird"}}) {
        SCOPED_TRACE(std::string("holder ") + c.holderMode + ", program " + c.programMode);
        const std::string holderRoot = firebirdRoot(dir.file(std::string("holder-") + c.holderMode), c.holderMode);
        const std::string holderLock = dir.folder(std::string("holder-lock-") + c.holderMode);
        const auto held = holder({"FIREBIRD=" + holderRoot, "FIREBIRD_LOCK=" + holderLock});
        ASSERT_TRUE(held) << "isql did not open the database";
        std::vector<std::string> extra;
        if (*c.programMode) extra.push_back("FIREBIRD=" + firebirdRoot(dir.file("program-root"), c.programMode));
        const ToolRun run = tesvira({"--list-groups"}, extra);
        EXPECT_NE(run.exitStatus(), 0) << run.all();
        EXPECT_TRUE(run.out.empty()) << run.all();
        EXPECT_EQ(run.err.rfind(c.says, 0), 0U) << run.all();
        held->signal(SIGKILL);
        held->wait(kTimeout);
        fs::remove_all(dir.file("program-root"));
    }
}

// A database file he may read but not write: the line before the engine's
// text says so, not that a table is not his.
TEST_F(NormalUserTest, FileHeMayOnlyReadIsSaidToBeNotWritable) {
    ASSERT_EQ(::chown(dbPath.c_str(), 0, 0), 0);
    fs::permissions(dbPath,
                    fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read);
    for (const char* command : {"--list-groups", "--import"}) {
        SCOPED_TRACE(command);
        std::vector<std::string> arguments{command};
        if (std::string(command) == "--import") arguments.insert(arguments.end(), {"--group", "1"});
        const ToolRun run = tesvira(arguments);
        EXPECT_NE(run.exitStatus(), 0) << run.all();
        EXPECT_EQ(run.err.rfind("tesvira: Veritabanı Dosyası Bu Kullanıcı İçin Yazılabilir Değil: " + dbPath +
                                    " / no permission for read-write access to database",
                                0),
                  0U)
            << run.all();
        EXPECT_EQ(run.err.find("Tablo"), std::string::npos) << run.all();
    }
}

// A lock folder he cannot use (the one FIREBIRD_LOCK names is then the
// engine's, as he set it): the group firebird's, or another user's. The line
// before the engine's text says what blocks it and how to mend it; in the
// group, the same folder serves.
TEST_F(NormalUserTest, LockFolderHeCannotUseSaysHowToMendIt) {
    struct Case {
        const char* name;
        gid_t group;
        fs::perms mode;
    };
    const fs::perms groupShared = fs::perms::owner_all | fs::perms::group_all;
    for (const Case& c :
         {Case{"firebird-grubu", firebirdGroup(), groupShared}, Case{"baska-kullanici", 0, fs::perms::owner_all}}) {
        SCOPED_TRACE(c.name);
        const std::string lock = foreignFolder(dir.file(c.name), c.group, c.mode);
        const ToolRun run = tesvira({"--list-groups"}, {"FIREBIRD_LOCK=" + lock});
        EXPECT_NE(run.exitStatus(), 0) << run.all();
        EXPECT_EQ(run.err,
                  "tesvira: Firebird Motoru Kilit Klasörünü Kullanamıyor (Çözüm: Kullanıcıyı firebird Grubuna "
                  "Ekleyiniz, sudo adduser " +
                      test::testUser().name +
                      " firebird, Ve Oturumu Kapatıp Yeniden Açınız) / operating system directive access "
                      "failed / Permission denied / " +
                      lock + "/.\n");
    }
    const std::string lock = dir.file("firebird-grubu");
    const ToolRun member = tesvira({"--list-groups"}, {"FIREBIRD_LOCK=" + lock}, {firebirdGroup()});
    EXPECT_EQ(member.exitStatus(), 0) << member.all();
    EXPECT_EQ(member.out.size(), 2U) << member.all();
}

// Without HOME (a service, "env -i") the installed program's folder is in
// the home the user database gives him, never /Tesvira.
TEST_F(NormalUserTest, WithoutHomeTheInstalledProgramUsesTheUserDatabasesHome) {
    const std::string installed = test::reachableProgram(TESVIRA_PROGRAM);
    const passwd* entry = ::getpwnam(test::testUser().name.c_str());
    ASSERT_NE(entry, nullptr);
    const std::string folder = std::string(entry->pw_dir) + "/Tesvira";
    const ToolRun run = runAsUser({"env", "-i", installed, "--list-groups"});
    EXPECT_NE(run.err.find(folder), std::string::npos) << run.all();
    EXPECT_EQ(run.err.find(" /Tesvira"), std::string::npos) << run.all();
}

// scripts/start.sh's demo as he would make it: the database, tesvira.ini and
// the list beside his copy of the program (scripts/make-demo.sh, from a copy
// of what it needs, as the clone may lie where he cannot go), then the
// program lists its groups and imports the list.
TEST_F(NormalUserTest, StartScriptsDemoWorksForHim) {
    const std::string source = dir.file("kaynak");
    fs::create_directories(source + "/scripts");
    fs::create_directories(source + "/tests/fixtures");
    for (const char* file :
         {"scripts/make-demo.sh", "scripts/generate-pharmacy.py", "tests/fixtures/pharmacy_schema.sql"}) {
        fs::copy_file(std::string(TESVIRA_SOURCE_DIR) + "/" + file, source + "/" + file);
    }
    const std::string demoBin = dir.folder("demo-bin");
    fs::copy_file(TESVIRA_PROGRAM, demoBin + "/tesvira");
    test::giveToTestUser(demoBin + "/tesvira");

    const ToolRun made = runAsUser({"bash", source + "/scripts/make-demo.sh", demoBin});
    ASSERT_EQ(made.exitStatus(), 0) << made.all();
    EXPECT_TRUE(fs::exists(demoBin + "/tesvira.ini"));

    std::vector<std::string> listGroups{demoBin + "/tesvira", "--list-groups"};
    const ToolRun groups = runAsUser(listGroups);
    EXPECT_EQ(groups.exitStatus(), 0) << groups.all();
    EXPECT_EQ(groups.out.size(), 5U) << groups.all();
    const ToolRun imported = runAsUser({demoBin + "/tesvira", "--import", "--group", "1"});
    EXPECT_EQ(imported.exitStatus(), 0) << imported.all();
    ASSERT_FALSE(imported.out.empty()) << imported.all();
    EXPECT_EQ(imported.out.back().rfind("added=28 known=12 ", 0), 0U) << imported.all();
}

} // namespace
} // namespace tesvira
