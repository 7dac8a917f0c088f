// The terminal's echo off, on a pseudo-terminal: off while an EchoOff lives
// and on again after it; a signal that ends the program while echo is off
// puts it back first. Nothing changes on what is no terminal. (Pseudo-
// terminals and signals are POSIX's: on Windows only the reading of bytes.)
#include "platform/Terminal.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#ifdef _WIN32
#include <io.h>
#include <windows.h>
#else
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#endif

#include <cerrno>
#include <csignal>
#include <stdlib.h>

namespace tesvira::platform {
namespace {

#ifdef _WIN32
int makePipe(int ends[2]) { return ::_pipe(ends, 4096, _O_BINARY); }
// What reading a closed descriptor fails with: the system's code.
constexpr int kClosedDescriptorError = ERROR_INVALID_HANDLE;
#else
int makePipe(int ends[2]) { return ::pipe(ends); }
constexpr int kClosedDescriptorError = EBADF;

// A pseudo-terminal; the program's side (follower) echoes as a new terminal does.
class PseudoTerminal {
public:
    PseudoTerminal() {
        leader_ = ::posix_openpt(O_RDWR | O_NOCTTY);
        if (leader_ < 0 || ::grantpt(leader_) != 0 || ::unlockpt(leader_) != 0) return;
        follower_ = ::open(::ptsname(leader_), O_RDWR | O_NOCTTY);
    }
    ~PseudoTerminal() {
        if (follower_ >= 0) ::close(follower_);
        if (leader_ >= 0) ::close(leader_);
    }
    PseudoTerminal(const PseudoTerminal&) = delete;
    PseudoTerminal& operator=(const PseudoTerminal&) = delete;

    int follower() const { return follower_; }
    bool echoes() const {
        termios settings{};
        return ::tcgetattr(follower_, &settings) == 0 && (settings.c_lflag & ECHO) != 0;
    }

private:
    int leader_ = -1;
    int follower_ = -1;
};

TEST(EchoOff, EchoIsOffWhileItLivesAndOnAgainAfter) {
    const PseudoTerminal terminal;
    ASSERT_GE(terminal.follower(), 0);
    ASSERT_TRUE(isTerminal(terminal.follower()));
    ASSERT_TRUE(terminal.echoes());
    {
        const EchoOff off(terminal.follower());
        EXPECT_FALSE(terminal.echoes());
    }
    EXPECT_TRUE(terminal.echoes());

    int pipeEnds[2];
    ASSERT_EQ(::pipe(pipeEnds), 0);
    EXPECT_FALSE(isTerminal(pipeEnds[0]));
    { const EchoOff nothing(pipeEnds[0]); } // no terminal: nothing to do
    ::close(pipeEnds[0]);
    ::close(pipeEnds[1]);
}

TEST(EchoOff, SignalThatEndsTheProgramPutsTheEchoBackFirst) {
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(signal);
        const PseudoTerminal terminal;
        ASSERT_GE(terminal.follower(), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            const EchoOff off(terminal.follower());
            if (terminal.echoes()) ::_exit(3);
            std::raise(signal);
            ::_exit(4); // not reached: the signal ends the process
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status)) << "exit status " << WEXITSTATUS(status);
        EXPECT_EQ(WTERMSIG(status), signal);
        EXPECT_TRUE(terminal.echoes());
    }
}
#endif

// One byte at a time, the end of input told from a failure.
TEST(ReadByte, GivesBytesThenTheEndOrTheFailure) {
    int pipeEnds[2];
    ASSERT_EQ(makePipe(pipeEnds), 0);
    EXPECT_FALSE(isTerminal(pipeEnds[0]));
    ASSERT_EQ(::write(pipeEnds[1], "ab", 2), 2);
    ::close(pipeEnds[1]);
    char byte = 0;
    int error = 0;
    EXPECT_EQ(readByte(pipeEnds[0], byte, error), 1);
    EXPECT_EQ(byte, 'a');
    EXPECT_EQ(readByte(pipeEnds[0], byte, error), 1);
    EXPECT_EQ(byte, 'b');
    EXPECT_EQ(readByte(pipeEnds[0], byte, error), 0);
    EXPECT_EQ(error, 0);
    ::close(pipeEnds[0]);
    EXPECT_EQ(readByte(pipeEnds[0], byte, error), -1);
    EXPECT_EQ(error, kClosedDescriptorError);
}

} // namespace
} // namespace tesvira::platform
