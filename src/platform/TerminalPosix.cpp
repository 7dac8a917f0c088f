/*
 * Hides typed input on a terminal by clearing its echo flags, and puts them back in one of two
 * ways: the destructor, or a signal handler that comes first. Both work from the settings saved in
 * file-level variables, which is why a second EchoOff must not live beside the first.
 */
#include "platform/Terminal.h"

#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <iterator>

namespace tesvira::platform {
namespace {

// The terminal's settings while echo is off, for the signal handler to put back.
struct termios savedTerminal;
volatile std::sig_atomic_t echoOffFd = -1;
constexpr int kRestoringSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGTSTP};
// The handlers the echo's own replaced, put back at its end.
struct sigaction previousHandlers[std::size(kRestoringSignals)]{};

extern "C" void restoreEchoAndRaise(int signal) {
    if (echoOffFd >= 0) ::tcsetattr(echoOffFd, TCSANOW, &savedTerminal);
    // The signal is blocked while its own handler runs, so the raised one takes its default action
    // only once this returns.
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

} // namespace

bool isTerminal(int fd) noexcept { return ::isatty(fd) == 1; }

EchoOff::EchoOff(int fd) noexcept {
    if (::tcgetattr(fd, &savedTerminal) != 0) return;
    struct sigaction handler {};
    handler.sa_handler = restoreEchoAndRaise;
    sigemptyset(&handler.sa_mask);
    for (std::size_t i = 0; i < std::size(kRestoringSignals); ++i) {
        ::sigaction(kRestoringSignals[i], &handler, &previousHandlers[i]);
    }
    struct termios quiet = savedTerminal;
    quiet.c_lflag &= static_cast<tcflag_t>(~(ECHO | ECHOE | ECHOK | ECHONL));
    // Set before echo goes off, so that a signal arriving between the two steps already finds a
    // terminal to restore.
    echoOffFd = fd;
    ::tcsetattr(fd, TCSAFLUSH, &quiet);
    fd_ = fd;
}

EchoOff::~EchoOff() {
    if (fd_ < 0) return;
    ::tcsetattr(fd_, TCSAFLUSH, &savedTerminal);
    echoOffFd = -1;
    for (std::size_t i = 0; i < std::size(kRestoringSignals); ++i) {
        ::sigaction(kRestoringSignals[i], &previousHandlers[i], nullptr);
    }
}

int readByte(int fd, char& byte, int& error) noexcept {
    for (;;) {
        const ssize_t n = ::read(fd, &byte, 1);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            error = errno;
            return -1;
        }
        return n == 0 ? 0 : 1;
    }
}

} // namespace tesvira::platform
