/*
 * Runs a Firebird server as a child process for tests, or stands for an existing one named in the
 * environment. Setting up goes in a fixed order: a folder, a port, the configuration that names
 * both, a security database made through the embedded engine, and then the server itself. A
 * positive pid_ means a child that has not been reaped yet, so the code that reaps it also sets
 * pid_ to 0, and later signals cannot reach a stranger's process. Control calls first check that
 * the server is our own.
 */
#include "support/LoopbackServer.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <netinet/in.h>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <utility>
#include <vector>

extern char** environ;

namespace tesvira::test {
namespace {
namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

std::runtime_error failure(const std::string& what) { return std::runtime_error("LoopbackServer: " + what); }
std::runtime_error systemFailure(const std::string& what) { return failure(what + ": " + std::strerror(errno)); }

sockaddr_in loopbackAddress(int port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    return address;
}

// A port the kernel hands out on 127.0.0.1 right now.
int freeLoopbackPort() {
    // Port 0 asks the kernel to choose; getsockname then writes the chosen port into the same
    // address.
    sockaddr_in address = loopbackAddress(0);
    socklen_t length = sizeof address;
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const bool bound = ::bind(fd, reinterpret_cast<sockaddr*>(&address), length) == 0 &&
                       ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0;
    ::close(fd);
    if (!bound) throw failure("no free port on 127.0.0.1");
    return ntohs(address.sin_port);
}

bool acceptsConnections(int port) {
    const sockaddr_in address = loopbackAddress(port);
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const bool accepted = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return accepted;
}

std::string sqlText(const std::string& text) {
    std::string quoted = "'";
    for (const char c : text) {
        quoted += c;
        // A quote inside the text is doubled, as SQL wants it: O'Neil becomes 'O''Neil'.
        if (c == '\'') quoted += c;
    }
    return quoted + "'";
}

std::string fileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Starts args[0] (a full path) with input as its standard input (/dev/null if
// negative), both outputs appended to the file log, and our environment
// pointed at root: FIREBIRD (its configuration), FIREBIRD_LOCK, FIREBIRD_TMP,
// and a UTF-8 locale, without which Firebird's tools cannot send a password
// beyond ASCII. The child gets SIGKILL when the calling thread ends.
pid_t spawn(std::vector<std::string> args, const std::string& root, const std::string& log, int input = -1) {
    std::vector<std::string> env{"FIREBIRD=" + root, "FIREBIRD_LOCK=" + root + "/lock", "FIREBIRD_TMP=" + root + "/tmp",
                                 "LC_ALL=C.UTF-8"};
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string_view variable(*entry);
        // Inherited FIREBIRD* and LC_ALL entries are left out, so the values set above are the
        // only ones the child finds.
        if (!variable.starts_with("FIREBIRD") && !variable.starts_with("LC_ALL=")) env.emplace_back(variable);
    }
    // These hold pointers into args and env, which must not change from here on. They are built
    // before the fork because allocating memory is not async-signal-safe.
    std::vector<char*> argv, envp;
    for (auto& arg : args) argv.push_back(arg.data());
    for (auto& variable : env) envp.push_back(variable.data());
    argv.push_back(nullptr);
    envp.push_back(nullptr);
    sigset_t noSignals;
    sigemptyset(&noSignals);
    const rlimit noCoreFile{0, 0};
    const pid_t parent = ::getpid();

    const pid_t pid = ::fork();
    if (pid == 0) { // only async-signal-safe calls until exec
        // The parent may have ended before prctl took effect, and then no death signal would come;
        // a changed parent id shows that case.
        if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || ::getppid() != parent) ::_exit(127);
        ::sigprocmask(SIG_SETMASK, &noSignals, nullptr);
        ::setrlimit(RLIMIT_CORE, &noCoreFile);
        const int output = ::open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
        if (input < 0) input = ::open("/dev/null", O_RDONLY);
        // dup2 leaves the copies without the close-on-exec flag, so a pipe end opened with
        // O_CLOEXEC still reaches the program as its standard input.
        if (::dup2(input, 0) < 0 || ::dup2(output, 1) < 0 || ::dup2(output, 2) < 0) ::_exit(127);
        ::close_range(3, ~0U, 0);
        ::execve(argv[0], argv.data(), envp.data());
        ::_exit(127);
    }
    if (pid < 0) throw systemFailure("fork");
    return pid;
}

int waitForEnd(pid_t pid) {
    int status = 0;
    // A signal handled by this process can interrupt the wait, which then simply starts again.
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return status;
}

// Firebird's character sets beyond ASCII and UTF-8 (WIN1254 among them) come
// from $(root)/intl/fbintl, which has to be a real file: through a symlink the
// module loads but its character sets stay "not installed".
void writeRoot(const std::string& root, int port) {
    for (const char* folder : {"/lock", "/tmp", "/intl"}) fs::create_directory(root + folder);
    fs::copy_file(TESVIRA_FIREBIRD_INTL, root + "/intl/libfbintl.so");
    std::ofstream(root + "/firebird.conf") << "RemoteServicePort = " << port << "\nRemoteBindAddress = 127.0.0.1\n"
                                           << "SecurityDatabase = " << root << "/security.fdb\n";
}

// Through the embedded engine; the script goes through a pipe, which holds it whole.
void createSecurityDatabase(const std::string& root, const std::string& password) {
    const std::string script = "SET NAMES UTF8;\nCREATE DATABASE " + sqlText(root + "/security.fdb") +
                               " USER 'SYSDBA';\nCREATE USER SYSDBA PASSWORD " + sqlText(password) +
                               " USING PLUGIN Srp;\nCOMMIT;\n";
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) throw systemFailure("pipe");
    const bool written = ::write(ends[1], script.data(), script.size()) == static_cast<ssize_t>(script.size());
    ::close(ends[1]);
    const std::string log = root + "/isql.log";
    // The write end is closed by now, so isql meets the end of its input after the COMMIT and
    // exits. The -1 for a script not fully written does not count as a normal exit, so the check
    // below throws for it too.
    const int status = written ? waitForEnd(spawn({TESVIRA_ISQL, "-q", "-b"}, root, log, ends[0])) : -1;
    ::close(ends[0]);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw failure("could not create the security database:\n" + fileText(log));
}

} // namespace

LoopbackServer::LoopbackServer(std::string password) : password_(std::move(password)) {
    // A variable that is set but empty counts as not set.
    if (const char* existing = std::getenv("TESVIRA_TEST_SERVER"); existing != nullptr && *existing != '\0') {
        address_ = existing;
        const char* existingPassword = std::getenv("TESVIRA_TEST_SERVER_PASSWORD");
        password_ = existingPassword != nullptr ? existingPassword : "";
        // Takes what follows the last slash: "host/3051" gives 3051. Without a slash rfind gives
        // npos, npos + 1 wraps to 0, and the whole text is converted.
        port_ = std::atoi(address_.substr(address_.rfind('/') + 1).c_str());
        return;
    }
    std::string pattern = (fs::temp_directory_path() / "tesvira-fbserver-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw systemFailure("mkdtemp " + pattern);
    directory_ = pattern;
    // Has to be set before start(), which refuses to run on a server that is not controllable.
    controllable_ = true;
    try {
        port_ = freeLoopbackPort();
        address_ = "127.0.0.1/" + std::to_string(port_);
        writeRoot(directory_, port_);
        createSecurityDatabase(directory_, password_);
        start();
    } catch (...) {
        // The destructor does not run for an object whose constructor threw, so the folder is
        // removed here. The error code overload keeps a failed removal from replacing the original
        // exception.
        std::error_code ignored;
        fs::remove_all(directory_, ignored);
        throw;
    }
}

LoopbackServer::~LoopbackServer() {
    if (!controllable()) return;
    stop();
    std::error_code ignored;
    fs::remove_all(directory_, ignored);
}

void LoopbackServer::start() {
    requireControl("start");
    if (pid_ > 0) return;
    const std::string log = directory_ + "/server.log";
    pid_ = spawn({TESVIRA_FIREBIRD_SERVER}, directory_, log);
    const auto deadline = Clock::now() + 30s;
    while (!acceptsConnections(port_)) {
        // Noticing an early end, such as a server that rejects its configuration, saves waiting
        // out the 30 seconds.
        const bool ended = ::waitpid(pid_, nullptr, WNOHANG) == pid_;
        if (ended || Clock::now() > deadline) {
            // The child is already reaped here, so its pid may be reused; with 0, kill() below
            // returns without sending a signal.
            if (ended) pid_ = 0;
            kill();
            throw failure("no server came up on " + address_ + ":\n" + fileText(log));
        }
        std::this_thread::sleep_for(20ms);
    }
}

void LoopbackServer::stop() {
    requireControl("stop");
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    ::kill(pid_, SIGCONT); // a paused server acts on SIGTERM only once it runs
    paused_ = false;
    // waitpid gives 0 while the child still runs; once it has ended, the same call reaps it and
    // the loop stops.
    for (const auto deadline = Clock::now() + 2s; ::waitpid(pid_, nullptr, WNOHANG) == 0;) {
        if (Clock::now() > deadline) return kill();
        std::this_thread::sleep_for(20ms);
    }
    pid_ = 0;
}

void LoopbackServer::kill() {
    requireControl("kill");
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    // SIGKILL cannot be caught or ignored and also ends a stopped process, so this wait needs no
    // deadline.
    waitForEnd(pid_);
    pid_ = 0;
    paused_ = false;
}

void LoopbackServer::pause() {
    // On an existing server paused_ stays false, so pause() goes on to the check that throws,
    // while resume() does nothing.
    if (!paused_) changeState(SIGSTOP, WUNTRACED, "pause");
}

void LoopbackServer::resume() {
    if (paused_) changeState(SIGCONT, WCONTINUED, "resume");
}

// Sends the signal and waits until the server has acted on it.
void LoopbackServer::changeState(int signal, int waitFlag, const char* what) {
    requireControl(what);
    if (pid_ <= 0) throw std::logic_error(std::string("LoopbackServer: cannot ") + what + " a stopped server");
    ::kill(pid_, signal);
    int status = 0;
    // With WUNTRACED or WCONTINUED waitpid also returns when the child stops or continues, not
    // just when it ends; the status below tells these apart.
    while (::waitpid(pid_, &status, waitFlag) < 0 && errno == EINTR) {
    }
    if (WIFEXITED(status) || WIFSIGNALED(status)) {
        pid_ = 0;
        throw failure(std::string("the server ended before it could ") + what);
    }
    paused_ = signal == SIGSTOP;
}

void LoopbackServer::requireControl(const char* what) const {
    if (!controllable())
        throw std::logic_error(std::string("LoopbackServer: cannot ") + what + " the existing server " + address_);
}

std::string LoopbackServer::connectionString(const std::string& absolutePath) const {
    return address_ + ":" + absolutePath;
}

} // namespace tesvira::test
