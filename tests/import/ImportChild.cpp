/*
 * Starts a child process with its standard input and output on pipes and lets a test drive it line
 * by line. The constructor leaves the parent one write end and one read end; bytes read collect in
 * a buffer that outlives each call, and readLine cuts lines from it for readUntil and readRest. A
 * positive process id means the child has yet to be reaped, and wait, kill and the destructor all
 * go by that.
 */
#include "ImportChild.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <cstring>
#include <poll.h>
#include <spawn.h>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace tesvira::test {
namespace {

std::runtime_error failure(const std::string& what) {
    return std::runtime_error("import_child: " + what + ": " + std::strerror(errno));
}

} // namespace

ImportChild::ImportChild(const std::vector<std::string>& arguments) {
    int in[2];
    int out[2];
    // Close-on-exec keeps the child from inheriting the parent's pipe ends; the copies made by
    // dup2 below lack the flag and so survive the exec.
    if (::pipe2(in, O_CLOEXEC) != 0) throw failure("pipe");
    if (::pipe2(out, O_CLOEXEC) != 0) {
        ::close(in[0]);
        ::close(in[1]);
        throw failure("pipe");
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    // A test that ignores SIGPIPE must not hand that on.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);

    const std::string program = TESVIRA_IMPORT_CHILD;
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const auto& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    // The array must end in a null pointer, and its entries borrow from program and arguments,
    // which outlive the spawn call.
    argv.push_back(nullptr);
    const int spawned = ::posix_spawn(&pid_, program.c_str(), &actions, &attributes, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    ::close(in[0]);
    ::close(out[1]);
    input_ = in[1];
    output_ = out[0];
    if (spawned != 0) {
        // posix_spawn returns its error number, while failure() reads errno. The destructor
        // doesn't run after a throwing constructor, so both pipe ends are closed here.
        errno = spawned;
        pid_ = -1;
        ::close(input_);
        ::close(output_);
        throw failure("spawn " + program);
    }
    // Writing to a child that has already ended gives EPIPE, not a signal.
    std::signal(SIGPIPE, SIG_IGN);
}

ImportChild::~ImportChild() {
    if (pid_ > 0) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
    ::close(input_);
    ::close(output_);
}

std::optional<std::string> ImportChild::readLine() {
    const auto deadline = std::chrono::steady_clock::now() + kHangGuard;
    for (;;) {
        // Buffered text goes first: "a\nb\nc" gives "a", then "b", and "c" waits for more input.
        const auto end = pending_.find('\n');
        if (end != std::string::npos) {
            std::string line = pending_.substr(0, end);
            pending_.erase(0, end + 1);
            return line;
        }
        // Recomputed each round, so interruptions and partial lines don't extend the deadline.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline -
                                                                                std::chrono::steady_clock::now());
        if (left.count() <= 0) throw std::runtime_error("import_child printed nothing for " +
                                                        std::to_string(kHangGuard.count()) + " s");
        pollfd ready{output_, POLLIN, 0};
        const int polled = ::poll(&ready, 1, static_cast<int>(left.count()));
        if (polled < 0 && errno != EINTR) throw failure("poll");
        if (polled <= 0) continue;
        char chunk[4096];
        const ssize_t got = ::read(output_, chunk, sizeof chunk);
        if (got < 0 && errno != EINTR) throw failure("read");
        if (got == 0) {
            if (pending_.empty()) return std::nullopt;
            std::string last;
            // The swap empties the buffer, so an unfinished last line is returned once and the
            // next call reports the end.
            last.swap(pending_);
            return last;
        }
        if (got > 0) pending_.append(chunk, static_cast<std::size_t>(got));
    }
}

bool ImportChild::readUntil(const std::string& line) {
    // Lines before the match are dropped, and the time limit starts anew for each line.
    while (const auto next = readLine()) {
        if (*next == line) return true;
    }
    return false;
}

std::vector<std::string> ImportChild::readRest() {
    std::vector<std::string> lines;
    while (auto next = readLine()) lines.push_back(std::move(*next));
    return lines;
}

void ImportChild::send(const std::string& line) {
    const std::string text = line + "\n";
    if (::write(input_, text.data(), text.size()) != static_cast<ssize_t>(text.size())) throw failure("write");
}

void ImportChild::kill() {
    // Only signals; the process id stays set so that wait() can still collect the status.
    if (pid_ > 0) ::kill(pid_, SIGKILL);
}

int ImportChild::wait() {
    int status = 0;
    if (pid_ <= 0) throw std::runtime_error("import_child: waited for twice");
    if (::waitpid(pid_, &status, 0) != pid_) throw failure("waitpid");
    // Once reaped, the id may be reused by another process, so it must not be signalled again.
    pid_ = -1;
    return status;
}

} // namespace tesvira::test
