#include "cli/TerminalInput.h"

#include "dbaccess/SecretMemory.h"

#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <optional>

namespace tesvira {
namespace {

// The terminal's settings while echo is off, for the signal handler to put back.
struct termios savedTerminal;
volatile std::sig_atomic_t echoOffFd = -1;
constexpr int kRestoringSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGTSTP};

extern "C" void restoreEchoAndRaise(int signal) {
    if (echoOffFd >= 0) ::tcsetattr(echoOffFd, TCSANOW, &savedTerminal);
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

// Echo off for the life of the object; on by whatever way the program leaves.
class EchoOff {
public:
    explicit EchoOff(int fd) {
        if (::tcgetattr(fd, &savedTerminal) != 0) return;
        struct sigaction handler {};
        handler.sa_handler = restoreEchoAndRaise;
        sigemptyset(&handler.sa_mask);
        for (std::size_t i = 0; i < std::size(kRestoringSignals); ++i) {
            ::sigaction(kRestoringSignals[i], &handler, &previous_[i]);
        }
        struct termios quiet = savedTerminal;
        quiet.c_lflag &= static_cast<tcflag_t>(~(ECHO | ECHOE | ECHOK | ECHONL));
        echoOffFd = fd;
        ::tcsetattr(fd, TCSAFLUSH, &quiet);
        fd_ = fd;
    }
    ~EchoOff() {
        if (fd_ < 0) return;
        ::tcsetattr(fd_, TCSAFLUSH, &savedTerminal);
        echoOffFd = -1;
        for (std::size_t i = 0; i < std::size(kRestoringSignals); ++i) {
            ::sigaction(kRestoringSignals[i], &previous_[i], nullptr);
        }
    }
    EchoOff(const EchoOff&) = delete;
    EchoOff& operator=(const EchoOff&) = delete;

private:
    int fd_ = -1;
    struct sigaction previous_[std::size(kRestoringSignals)]{};
};

} // namespace

SecretLine readSecretLine(int fd, const char* prompt, std::size_t maxBytes) {
    keepSecretsOutOfDumps();
    const bool terminal = ::isatty(fd) == 1;
    if (terminal && prompt) {
        std::fputs(prompt, stderr);
        std::fflush(stderr);
    }
    SecretLine result;
    std::string& line = result.text;
    // Never reallocated, so no copy of what was read is left in memory given
    // up: the line, a carriage return and one byte more at most.
    line.reserve(maxBytes + 2);
    bool gotAnything = false;
    {
        std::optional<EchoOff> echoOff; // its end discards what a terminal still holds
        if (terminal) echoOff.emplace(fd);
        char c = 0;
        for (;;) {
            const ssize_t n = ::read(fd, &c, 1);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) {
                result.outcome = SecretLine::Outcome::Failed;
                result.error = errno;
                break;
            }
            if (n == 0) break;
            gotAnything = true;
            if (c == '\n') break;
            line += c;
            // Too long whatever follows: maxBytes + 1 bytes, unless the last
            // is a carriage return that a line feed would drop.
            if (line.size() > maxBytes + 1 || (line.size() == maxBytes + 1 && line.back() != '\r')) {
                result.outcome = SecretLine::Outcome::TooLong;
                break;
            }
        }
        ::explicit_bzero(&c, sizeof c);
    }
    if (terminal) std::fputs("\n", stderr); // the Enter the terminal did not echo
    if (result.outcome == SecretLine::Outcome::NoInput && gotAnything) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        result.outcome = line.size() <= maxBytes ? SecretLine::Outcome::Read : SecretLine::Outcome::TooLong;
    }
    if (result.outcome != SecretLine::Outcome::Read) wipe(line);
    return result;
}

} // namespace tesvira
