/*
 * Prepares and uses the unprivileged account. The other helpers get its ids from testUser(),
 * directly or through one another, so the first call of one of them may create the account, and
 * its failure surfaces there as an exception. Commands are wrapped in setpriv before they run,
 * while folders are made by this process and then handed over with chown. Files the account must
 * read or run are copied once into a shared folder, and the map of copies, like the account
 * itself, is static and guarded by a mutex.
 */
#include "support/TestUser.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <pwd.h>
#include <stdexcept>
#include <thread>

namespace tesvira::test {
namespace fs = std::filesystem;
namespace {

constexpr const char* kDefaultName = "tesvira-test";

std::runtime_error failure(const std::string& what) {
    return std::runtime_error("the normal-user cases cannot run: " + what);
}

// Leaves user unchanged when it returns false. getpwnam returns storage that a later call may
// overwrite, so the ids are copied out at once.
bool lookUp(const std::string& name, TestUser& user) {
    const passwd* entry = ::getpwnam(name.c_str());
    if (!entry) return false;
    user = TestUser{name, entry->pw_uid, entry->pw_gid};
    return true;
}

TestUser makeTestUser() {
    if (::geteuid() != 0) {
        throw failure("the suite runs as uid " + std::to_string(::geteuid()) +
                      ", but only root may make the normal user and start programs as him (run the tests as root, "
                      "as scripts/test.sh does in CI)");
    }
    const char* named = std::getenv("TESVIRA_TEST_USER");
    // A variable that is set but empty counts as not set, so the default name is used.
    const bool existing = named && *named;
    const std::string name = existing ? named : kDefaultName;
    TestUser user;
    // Several test processes may ask at once; useradd refuses while another
    // one holds the user database, so it is tried again until the user is
    // there.
    std::string said;
    // The lookup comes before each attempt, so an account made by another process ends the loop
    // even when this one's useradd failed. useradd runs at most 50 times, with 100 ms between
    // failures, and the last output goes into the error.
    for (int attempt = 0; !lookUp(name, user); ++attempt) {
        if (existing) throw failure("TESVIRA_TEST_USER names " + name + ", which is no user of this computer");
        if (attempt == 50) throw failure("useradd could not make the user " + name + ": " + said);
        const ProgramResult made = runProgram({"useradd", "--system", "--user-group", "--no-create-home", "--home-dir",
                                               "/nonexistent", "--shell", "/usr/sbin/nologin", name});
        said = made.output;
        if (!made.succeeded()) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    // This also covers a name taken from the environment: "root" is found by the lookup but
    // refused here.
    if (user.uid == 0 || user.gid == 0) throw failure(name + " is not an unprivileged user");
    return user;
}

// A temporary folder every user may enter: TMPDIR's when each folder on
// its way lets everyone through, else /tmp.
fs::path publicTemporaryFolder() {
    const fs::path candidate = fs::temp_directory_path();
    // Walks from the folder up to the root: for /var/tmp/x it checks /var/tmp/x, /var/tmp, /var
    // and /. The root needs the explicit break because its parent_path is itself; a relative path
    // ends when it becomes empty.
    for (fs::path at = candidate; !at.empty(); at = at.parent_path()) {
        struct stat status {};
        if (::stat(at.c_str(), &status) != 0 || (status.st_mode & S_IXOTH) == 0) return "/tmp";
        if (at == at.root_path()) break;
    }
    return candidate;
}

} // namespace

const TestUser& testUser() {
    static std::mutex lock;
    static std::unique_ptr<TestUser> user;
    std::lock_guard guard(lock);
    // If makeTestUser throws, the pointer stays null and the next call tries again.
    if (!user) user = std::make_unique<TestUser>(makeTestUser());
    return *user;
}

std::vector<std::string> asTestUser(const std::vector<std::string>& argv, const std::vector<gid_t>& groups) {
    const TestUser& user = testUser();
    std::vector<std::string> wrapped{"setpriv", "--reuid=" + std::to_string(user.uid),
                                     "--regid=" + std::to_string(user.gid)};
    if (groups.empty()) {
        wrapped.push_back("--clear-groups");
    } else {
        std::string list;
        // Joins the ids with commas: groups 10 and 20 give "--groups=10,20".
        for (const gid_t group : groups) list += (list.empty() ? "" : ",") + std::to_string(group);
        wrapped.push_back("--groups=" + list);
    }
    // Ends setpriv's own options, so what follows is taken as the program and its arguments.
    wrapped.push_back("--");
    wrapped.insert(wrapped.end(), argv.begin(), argv.end());
    return wrapped;
}

std::vector<std::string> testUserEnvironment(const std::string& home, const std::string& runtimeFolder) {
    const TestUser& user = testUser();
    // No lock folder of the suite's: it would be root's.
    std::vector<std::string> entries{"HOME=" + home, "USER=" + user.name, "LOGNAME=" + user.name,
                                     "XDG_RUNTIME_DIR=" + runtimeFolder, "FIREBIRD_LOCK="};
    // The leak checker's suppressions (the sanitizer build) are read by the
    // program itself: from a copy he can reach.
    if (const char* leakOptions = std::getenv("LSAN_OPTIONS")) {
        std::string options = leakOptions;
        const std::string key = "suppressions=";
        if (const std::size_t at = options.find(key); at != std::string::npos) {
            const std::size_t start = at + key.size();
            const std::size_t end = options.find(':', start);
            // Only the file name is swapped and the other options stay. In
            // "suppressions=/a/b:verbosity=1" start is 13 and end is 17, which gives "/a/b";
            // without a colon, npos takes the rest of the text.
            const std::string file = options.substr(start, end == std::string::npos ? end : end - start);
            options.replace(start, file.size(), reachableProgram(file));
            entries.push_back("LSAN_OPTIONS=" + options);
        }
    }
    return entries;
}

ProgramResult runAsTestUser(const std::vector<std::string>& argv, const std::vector<std::string>& environment,
                            std::chrono::milliseconds timeout) {
    return runProgram(asTestUser(argv), environment, timeout);
}

void giveToTestUser(const fs::path& path) {
    const TestUser& user = testUser();
    if (::chown(path.c_str(), user.uid, user.gid) != 0) throw failure("cannot give " + path.string() + " to him");
}

TestUserDir::TestUserDir() {
    const TestUser& user = testUser();
    std::string pattern = (publicTemporaryFolder() / "tesvira-user-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) throw failure("mkdtemp failed for " + pattern);
    path_ = pattern;
    // A constructor that throws gets no destructor call, so the folder, still empty, is removed
    // here.
    if (::chown(path_.c_str(), user.uid, user.gid) != 0) {
        fs::remove(path_);
        throw failure("cannot give " + path_.string() + " to " + user.name);
    }
}

TestUserDir::~TestUserDir() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
}

std::string TestUserDir::folder(const std::string& name) const {
    const fs::path made = path_ / name;
    fs::create_directories(made);
    giveToTestUser(made);
    return made.string();
}

std::string reachableProgram(const std::string& path) {
    static std::mutex lock;
    static std::unique_ptr<TestUserDir> folder; // kept to the process's end
    static std::map<std::string, std::string> copies;
    // Held while TestUserDir takes the lock inside testUser(); that order is safe from deadlock
    // because testUser() never calls back into this function.
    std::lock_guard guard(lock);
    std::string& copy = copies[path];
    if (copy.empty()) {
        if (!folder) folder = std::make_unique<TestUserDir>();
        // The map entry was already added above, so the first file goes into folder "1" and the
        // second into "2"; two files of the same name from different places therefore do not
        // collide.
        const std::string target =
            folder->folder(std::to_string(copies.size())) + "/" + fs::path(path).filename().string();
        fs::copy_file(path, target);
        // The copy is not handed over with chown, so the normal user reads and runs it through the
        // permissions for others.
        fs::permissions(target, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                    fs::perms::others_read | fs::perms::others_exec);
        copy = target;
    }
    return copy;
}

} // namespace tesvira::test
