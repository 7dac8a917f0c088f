/*
 * Starts a program with posix_spawn, takes its output through a pipe and cuts it into lines. All
 * reading goes through readSome, which collects bytes in pending_ and moves finished lines to
 * lines_; the waits for a line and for the end are loops around it. output_ turns to -1 once the
 * output has ended. ended_ is set when the child has been reaped, and from then on its process id
 * is not signalled, because the system may have given it to another process. runProgram puts these
 * steps together for a program that is simply run to its end.
 */
#include "support/ChildProcess.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <poll.h>
#include <spawn.h>
#include <stdexcept>

extern char** environ;

namespace tesvira::test {

namespace {

// An entry without '=' counts as a name as a whole, since substr then takes everything.
std::string variableName(const std::string& entry) { return entry.substr(0, entry.find('=')); }

// This process's environment with the extra entries in place of the
// variables of their names.
std::vector<std::string> environmentWith(const std::vector<std::string>& extra) {
    std::vector<std::string> environment;
    for (char** entry = environ; *entry; ++entry) {
        const std::string variable(*entry);
        // With "LC_ALL=C" among the extra entries, an inherited LC_ALL is left out whatever its
        // value. Two entries of one name would leave it to the child which of them it sees.
        const bool replaced = std::any_of(extra.begin(), extra.end(), [&](const std::string& added) {
            return variableName(added) == variableName(variable);
        });
        if (!replaced) environment.push_back(variable);
    }
    environment.insert(environment.end(), extra.begin(), extra.end());
    return environment;
}

// The pointers lead into the strings themselves, so texts must outlive them and stay unchanged
// until the spawn. The null pointer at the end is how posix_spawn finds the end of the list.
std::vector<char*> pointersTo(std::vector<std::string>& texts) {
    std::vector<char*> pointers;
    for (std::string& text : texts) pointers.push_back(text.data());
    pointers.push_back(nullptr);
    return pointers;
}

} // namespace

ChildProcess::ChildProcess(const std::vector<std::string>& argv, const ChildProcessOptions& options)
    : ownGroup_(options.ownProcessGroup) {
    std::vector<std::string> arguments = argv;
    std::vector<std::string> environment = environmentWith(options.environment);
    const std::vector<char*> args = pointersTo(arguments);
    const std::vector<char*> env = pointersTo(environment);

    int pipeFds[2];
    // Close-on-exec keeps both pipe ends out of other programs started meanwhile; one that held
    // the write end would delay the end of the output. The copies that dup2 makes for the child do
    // not carry the flag.
    if (::pipe2(pipeFds, O_CLOEXEC) != 0) throw std::runtime_error(std::string("pipe2: ") + std::strerror(errno));
    // The input is in the pipe before the child starts, so writing it never
    // meets a reader that has already gone.
    int inputFds[2] = {-1, -1};
    if (options.standardInput) {
        // Nobody reads this pipe yet, so a text larger than its buffer would block the write for
        // good.
        if (options.standardInput->size() > 65536 || ::pipe2(inputFds, O_CLOEXEC) != 0 ||
            ::write(inputFds[1], options.standardInput->data(), options.standardInput->size()) !=
                static_cast<ssize_t>(options.standardInput->size())) {
            throw std::runtime_error("cannot prepare the standard input of " + argv.at(0));
        }
        ::close(inputFds[1]);
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    // A given descriptor wins over withStandardError. With the shared pipe, both streams arrive in
    // lines_ mixed in the order they were written.
    if (options.standardError >= 0) {
        posix_spawn_file_actions_adddup2(&actions, options.standardError, STDERR_FILENO);
    } else if (options.withStandardError) {
        posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDERR_FILENO);
    }
    if (inputFds[0] >= 0) {
        posix_spawn_file_actions_adddup2(&actions, inputFds[0], STDIN_FILENO);
    } else if (options.standardInputPath) {
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, options.standardInputPath->c_str(), O_RDONLY, 0);
    }
    // The child starts with default signal actions, whatever this process set.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t all;
    sigfillset(&all);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigdefault(&attributes, &all);
    // A signal mask survives the start of a program, so a signal blocked in this thread would
    // otherwise stay blocked in the child.
    posix_spawnattr_setsigmask(&attributes, &none);
    short flags = POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK;
    if (ownGroup_) {
        // Group 0 means a new group numbered like the child's own process id, which is what lets
        // target() address it as -pid_.
        posix_spawnattr_setpgroup(&attributes, 0);
        flags |= POSIX_SPAWN_SETPGROUP;
    }
    posix_spawnattr_setflags(&attributes, flags);
    const bool searchPath = argv.at(0).find('/') == std::string::npos;
    const int error = searchPath ? ::posix_spawnp(&pid_, args[0], &actions, &attributes, args.data(), env.data())
                                 : ::posix_spawn(&pid_, args[0], &actions, &attributes, args.data(), env.data());
    // The child now has its own copies of the descriptors. This process's write end has to be
    // closed as well, or reading would never meet the end of the output.
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeFds[1]);
    if (inputFds[0] >= 0) ::close(inputFds[0]);
    // posix_spawn returns its error number, so the message is made from that and not from errno.
    if (error != 0) {
        ::close(pipeFds[0]);
        throw std::runtime_error("cannot start " + argv.at(0) + ": " + std::strerror(error));
    }
    output_ = pipeFds[0];
}

// The kill comes before the waitpid because that wait has no time limit; reaping the child leaves
// no zombie behind.
ChildProcess::~ChildProcess() {
    if (!ended_ && pid_ > 0) {
        ::kill(target(), SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
    if (output_ >= 0) ::close(output_);
}

// Does at most one successful read. True means that bytes came, not that a line is complete.
bool ChildProcess::readSome(std::chrono::steady_clock::time_point deadline) {
    if (output_ < 0) return false;
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        // Less than a whole millisecond is cut to 0 and counts as time up, even when output is
        // waiting.
        if (left.count() <= 0) return false;
        pollfd readable{output_, POLLIN, 0};
        const int ready = ::poll(&readable, 1, static_cast<int>(left.count()));
        // An interrupted poll goes round again with the time left worked out anew, so signals do
        // not lengthen the wait.
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) return false;
        char buffer[4096];
        const ssize_t n = ::read(output_, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            ::close(output_);
            output_ = -1;
            // A last line without a line feed is kept as a line when the output ends.
            if (!pending_.empty()) lines_.push_back(pending_);
            pending_.clear();
            return false;
        }
        pending_.append(buffer, static_cast<std::size_t>(n));
        // If "ab\ncd" has arrived, "ab" becomes a line and "cd" waits in pending_ for the rest.
        for (std::size_t end; (end = pending_.find('\n')) != std::string::npos;) {
            lines_.push_back(pending_.substr(0, end));
            pending_.erase(0, end + 1);
        }
        return true;
    }
}

bool ChildProcess::waitForMatch(const std::function<bool(const std::string&)>& matches,
                                std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    // The search starts at the first line ever read, so a line that came before the call matches
    // at once. An index stays valid when readSome makes lines_ grow; an iterator might not.
    std::size_t seen = 0;
    for (;;) {
        for (; seen < lines_.size(); ++seen) {
            if (matches(lines_[seen])) return true;
        }
        if (!readSome(deadline)) return false;
    }
}

bool ChildProcess::waitForLine(const std::string& line, std::chrono::milliseconds timeout) {
    return waitForMatch([&line](const std::string& candidate) { return candidate == line; }, timeout);
}

bool ChildProcess::waitForLineStartingWith(const std::string& prefix, std::chrono::milliseconds timeout) {
    // Searching backwards from position 0 compares at the start only, without scanning the rest of
    // the line.
    return waitForMatch([&prefix](const std::string& candidate) { return candidate.rfind(prefix, 0) == 0; }, timeout);
}

void ChildProcess::signal(int number) {
    if (!ended_) ::kill(target(), number);
}

std::optional<int> ChildProcess::wait(std::chrono::milliseconds timeout) {
    using Clock = std::chrono::steady_clock;
    // Reading goes on during the wait, since a child facing a full pipe would block and never end.
    // The short step brings the loop back to waitpid even when the child is silent.
    constexpr auto kStep = std::chrono::milliseconds(50);
    const auto deadline = Clock::now() + timeout;
    for (;;) {
        if (output_ >= 0) {
            readSome(std::min(deadline, Clock::now() + kStep));
        } else {
            ::usleep(10000);
        }
        int status = 0;
        const pid_t done = ::waitpid(pid_, &status, WNOHANG);
        if (done == pid_) {
            ended_ = true;
            // What it wrote last; a process it left behind may hold the pipe open.
            while (readSome(Clock::now() + kStep)) {
            }
            // This is the raw wait status: on Linux an exit with 3 arrives as 768, so callers need
            // WIFEXITED and WEXITSTATUS.
            return status;
        }
        // A child that was already reaped ends up here, so a second call returns nothing.
        if (done < 0 && errno != EINTR) return std::nullopt;
        // The time is checked after waitpid, so even a timeout of zero notices a child that has
        // ended.
        if (Clock::now() >= deadline) {
            ::kill(target(), SIGKILL);
            ::waitpid(pid_, nullptr, 0);
            ended_ = true;
            return std::nullopt;
        }
    }
}

int ChildProcess::countLines(const std::string& prefix) const {
    int count = 0;
    for (const std::string& line : lines_) {
        if (line.rfind(prefix, 0) == 0) ++count;
    }
    return count;
}

// A timeout and a death by signal both count as failure; WEXITSTATUS has a meaning only after
// WIFEXITED.
bool ProgramResult::succeeded() const noexcept { return status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0; }

ProgramResult runProgram(const std::vector<std::string>& argv, const std::vector<std::string>& environment,
                         std::chrono::milliseconds timeout) {
    ChildProcessOptions options;
    options.environment = environment;
    options.withStandardError = true;
    ChildProcess child(argv, options);
    ProgramResult result;
    result.status = child.wait(timeout);
    // Each line gets its line feed back, so the output ends with one even if the program's did
    // not. After a timeout, what was read until then is still returned.
    for (const std::string& line : child.lines()) result.output += line + "\n";
    return result;
}

} // namespace tesvira::test
