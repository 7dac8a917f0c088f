#include "support/LoopbackServer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <system_error>
#include <utility>
#include <vector>

extern char** environ;

namespace tesvira::test {
namespace {

#ifndef TESVIRA_SCRIPTS_DIR
#error "TESVIRA_SCRIPTS_DIR must name the folder of firebird-test-server.sh"
#endif

constexpr const char* kScript = TESVIRA_SCRIPTS_DIR "/firebird-test-server.sh";

// The script bounds its own waits (20 s for a start, 15 s for a stop); this
// only guards against a script that hangs for some other reason.
constexpr auto kScriptTimeout = std::chrono::seconds(120);

// Exit status of the script when the port is taken.
constexpr int kPortInUse = 3;
constexpr int kPortAttempts = 5;

std::runtime_error systemError(const std::string& what) {
    return std::runtime_error("LoopbackServer: " + what + ": " + std::strerror(errno));
}

// A port that is free right now: bind port 0 on 127.0.0.1 and read what the
// kernel chose. Someone else may take it before the server binds it; the
// start script then reports kPortInUse and the caller tries another one.
int freeLoopbackPort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        throw systemError("socket");
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    socklen_t length = sizeof address;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        const auto error = systemError("bind 127.0.0.1:0");
        ::close(fd);
        throw error;
    }
    ::close(fd);
    return ntohs(address.sin_port);
}

// The server listens on 127.0.0.1 only; "localhost" is fine as long as it
// resolves to IPv4 first.
std::string loopbackHostName() {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* result = nullptr;
    if (::getaddrinfo("localhost", nullptr, &hints, &result) != 0 || result == nullptr)
        return "127.0.0.1";
    const bool ipv4First = result->ai_family == AF_INET;
    ::freeaddrinfo(result);
    return ipv4First ? "localhost" : "127.0.0.1";
}

std::string makeTemporaryFolder() {
    std::error_code error;
    std::filesystem::path base = std::filesystem::temp_directory_path(error);
    if (error)
        base = "/tmp";
    std::string pattern = (base / "tesvira-fbserver-XXXXXX").string();
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (::mkdtemp(buffer.data()) == nullptr)
        throw systemError("mkdtemp " + pattern);
    return std::string(buffer.data());
}

void removeFolder(const std::string& folder) {
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
}

} // namespace

LoopbackServer::LoopbackServer(std::string password)
    : password_(std::move(password)), directory_(makeTemporaryFolder()), host_(loopbackHostName()) {
    try {
        ScriptResult result;
        for (int attempt = 0; attempt < kPortAttempts; ++attempt) {
            port_ = freeLoopbackPort();
            result = runScript("start", true);
            if (result.exitCode != kPortInUse)
                break;
        }
        if (result.exitCode != 0)
            throw std::runtime_error("LoopbackServer: could not start a Firebird server (exit status " +
                                     std::to_string(result.exitCode) + "):\n" + result.output);
        running_ = true;
    } catch (...) {
        removeFolder(directory_);
        throw;
    }
}

LoopbackServer::~LoopbackServer() {
    try {
        stop();
    } catch (...) {
        // Nothing sensible to do in a destructor; the script's watchdog ends
        // the server once this process is gone.
    }
    removeFolder(directory_);
}

void LoopbackServer::stop() {
    if (!running_)
        return;
    const ScriptResult result = runScript("stop", false);
    if (result.exitCode != 0)
        throw std::runtime_error("LoopbackServer: could not stop the Firebird server on port " +
                                 std::to_string(port_) + " (exit status " + std::to_string(result.exitCode) +
                                 "):\n" + result.output);
    running_ = false;
}

void LoopbackServer::start() {
    if (running_)
        return;
    const ScriptResult result = runScript("start", true);
    if (result.exitCode != 0)
        throw std::runtime_error("LoopbackServer: could not start the Firebird server again on port " +
                                 std::to_string(port_) + " (exit status " + std::to_string(result.exitCode) +
                                 "):\n" + result.output);
    running_ = true;
}

std::string LoopbackServer::connectionString(const std::string& absolutePath) const {
    return host_ + "/" + std::to_string(port_) + ":" + absolutePath;
}

// Runs "bash firebird-test-server.sh COMMAND DIR [PORT PASSWORD OWNER_PID]"
// and collects its standard output and error. The owner is this process: the
// script's watchdog stops the server should this process die without
// stopping it.
LoopbackServer::ScriptResult LoopbackServer::runScript(const std::string& command,
                                                       bool withPortAndPassword) const {
    std::vector<std::string> args{"bash", kScript, command, directory_};
    if (withPortAndPassword) {
        args.push_back(std::to_string(port_));
        args.push_back(password_);
        args.push_back(std::to_string(::getpid()));
    }
    std::vector<char*> argv;
    for (auto& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);

    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC) != 0)
        throw systemError("pipe2");

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 2);

    pid_t pid = -1;
    const int spawnError = ::posix_spawnp(&pid, "bash", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeFds[1]);
    if (spawnError != 0) {
        ::close(pipeFds[0]);
        errno = spawnError;
        throw systemError(std::string("cannot run bash ") + kScript);
    }

    ScriptResult result;
    const auto deadline = std::chrono::steady_clock::now() + kScriptTimeout;
    bool timedOut = false;
    char buffer[4096];
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            timedOut = true;
            break;
        }
        pollfd readable{pipeFds[0], POLLIN, 0};
        const int ready = ::poll(&readable, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready < 0)
            break;
        if (ready == 0)
            continue; // the deadline check above ends the loop
        const ssize_t n = ::read(pipeFds[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        result.output.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(pipeFds[0]);

    if (timedOut) {
        ::kill(pid, SIGKILL);
        result.output += "\n(LoopbackServer: the script did not finish within " +
                         std::to_string(kScriptTimeout.count()) + " s and was killed)";
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) {
            result.exitCode = -1;
            return result;
        }
    }
    result.exitCode = (!timedOut && WIFEXITED(status)) ? WEXITSTATUS(status) : -1;
    return result;
}

} // namespace tesvira::test
