// The stop request: SIGTERM, SIGINT and SIGHUP only record it, the first
// signal is the one remembered, and the program can request and forget it.
// The stop deadline ends a process that has not stopped in time.
#include "import/StopDeadline.h"
#include "import/StopRequest.h"
#include "platform/SystemKind.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace tesvira {
namespace {

// The stop request as the system makes it, with the exit status of a
// program it stopped: a signal on POSIX, where raise() reaches the handlers.
// Windows' stop events come from the console (platform_windows_tests): there
// the program's own request stands for them, and its status is 0.
void requestStopAsTheSystem([[maybe_unused]] int signal) {
#ifdef _WIN32
    requestStop();
#else
    std::raise(signal);
#endif
}

int stopStatus(int signal) { return platform::kIsWindows ? 0 : 128 + signal; }

class StopRequestTest : public ::testing::Test {
protected:
    void SetUp() override {
        installStopSignalHandlers();
        clearStopRequest();
    }
    void TearDown() override { clearStopRequest(); }
};

TEST_F(StopRequestTest, SignalsAreRecordedAndTheFirstOneIsRemembered) {
#ifdef _WIN32
    GTEST_SKIP() << "POSIX signals; Windows' console events: platform_windows_tests";
#else
    EXPECT_FALSE(stopRequested());
    EXPECT_FALSE(stopSignal());

    const struct {
        int signal;
        const char* name;
    } cases[] = {{SIGTERM, "SIGTERM"}, {SIGINT, "SIGINT"}, {SIGHUP, "SIGHUP"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(std::raise(c.signal), 0); // the process goes on
        EXPECT_TRUE(stopRequested());
        ASSERT_TRUE(stopSignal());
        EXPECT_EQ(stopSignal()->name, c.name);
        EXPECT_EQ(stopSignal()->exitStatus, 128 + c.signal);
        ASSERT_EQ(std::raise(SIGTERM), 0);
        ASSERT_TRUE(stopSignal());
        EXPECT_EQ(stopSignal()->name, c.name);
        clearStopRequest();
        EXPECT_FALSE(stopRequested());
        EXPECT_FALSE(stopSignal());
    }
#endif
}

TEST_F(StopRequestTest, RequestWithoutASignalNamesNone) {
    requestStop();
    EXPECT_TRUE(stopRequested());
    EXPECT_FALSE(stopSignal());
#ifndef _WIN32
    ASSERT_EQ(std::raise(SIGINT), 0);
    ASSERT_TRUE(stopSignal()) << "a signal after a request is still remembered";
    EXPECT_EQ(stopSignal()->name, "SIGINT");
#endif
}

// A process whose stop hangs ends when the deadline passes, with the status
// of the stop (128 + the signal, or 0 without one), saying so on standard
// error. One whose deadline is cancelled goes on.
TEST_F(StopRequestTest, DeadlineEndsAProcessThatDoesNotStopInTime) {
    using namespace std::chrono_literals;
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const auto hangAfterTheRequest = [](int signal) {
        installStopSignalHandlers();
        if (signal != 0)
            requestStopAsTheSystem(signal);
        else
            requestStop();
        StopDeadline deadline(200ms);
        deadline.arm();
        std::this_thread::sleep_for(60s);
    };
    EXPECT_EXIT(hangAfterTheRequest(SIGTERM), ::testing::ExitedWithCode(stopStatus(SIGTERM)), "sunucu yanıt vermiyor");
    EXPECT_EXIT(hangAfterTheRequest(0), ::testing::ExitedWithCode(0), "program yine de bitiriliyor");

    StopDeadline cancelled(200ms);
    cancelled.arm();
    EXPECT_TRUE(cancelled.armed());
    cancelled.cancel();
    EXPECT_FALSE(cancelled.armed());
    std::this_thread::sleep_for(400ms); // still here
    cancelled.arm();                    // counts again, and its end cancels it
}

// A limit set while the deadline is idle counts from the next arming; an
// arming that counts keeps the limit it started with.
TEST_F(StopRequestTest, ChangedLimitCountsFromTheNextArming) {
    using namespace std::chrono_literals;
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const auto hangAfterTheRequest = [](bool changedWhileCounting) {
        installStopSignalHandlers();
        requestStopAsTheSystem(SIGTERM);
        StopDeadline deadline(changedWhileCounting ? std::chrono::milliseconds(200ms) : std::chrono::minutes(10));
        if (changedWhileCounting) {
            deadline.arm();
            deadline.setLimit(std::chrono::minutes(10));
        } else {
            deadline.setLimit(200ms);
            deadline.arm();
        }
        std::this_thread::sleep_for(60s);
    };
    EXPECT_EXIT(hangAfterTheRequest(false), ::testing::ExitedWithCode(stopStatus(SIGTERM)), "sunucu yanıt vermiyor");
    EXPECT_EXIT(hangAfterTheRequest(true), ::testing::ExitedWithCode(stopStatus(SIGTERM)), "sunucu yanıt vermiyor");

    StopDeadline deadline;
    EXPECT_EQ(deadline.limit(), StopDeadline::kLimit);
    deadline.setLimit(1500ms);
    EXPECT_EQ(deadline.limit(), 1500ms);
}

// A request that the system follows by ending the program soon (Windows:
// the console closed, log-off, shutdown) gets a deadline within what the
// system gives; any other keeps the deadline's own limit, and a limit that is
// shorter already stays.
TEST(StopDeadlineLimitTest, ShortenedOnlyWhenTheSystemEndsTheProgramSoon) {
    using namespace std::chrono_literals;
    const struct {
        std::chrono::milliseconds limit;
        bool systemEndsProgramSoon;
        std::chrono::milliseconds expected;
    } cases[] = {
        {StopDeadline::kLimit, false, StopDeadline::kLimit},
        {StopDeadline::kLimit, true, platform::kLimitBeforeTheSystemEnds},
        {1500ms, true, 1500ms},
        {1500ms, false, 1500ms},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.limit.count()) + (c.systemEndsProgramSoon ? " ending soon" : ""));
        EXPECT_EQ(StopDeadline::limitFor(c.limit, c.systemEndsProgramSoon), c.expected);
    }
    EXPECT_LT(platform::kLimitBeforeTheSystemEnds, 5s) << "Windows gives about 5 s";
    EXPECT_FALSE(platform::systemEndsProgramSoon()) << "no such request here: the deadline keeps its limit";
}

// The window arms the deadline from its thread while the program's end
// cancels it from another: neither ever meets a counter the other is still
// starting or ending.
TEST_F(StopRequestTest, DeadlineIsArmedAndCancelledFromTwoThreadsAtOnce) {
    StopDeadline deadline(std::chrono::minutes(10));
    std::atomic<bool> go{false};
    std::thread arming([&] {
        while (!go.load()) {
        }
        for (int i = 0; i < 5000; ++i) deadline.arm();
    });
    go.store(true);
    for (int i = 0; i < 5000; ++i) {
        deadline.arm();
        deadline.cancel();
    }
    arming.join();
    deadline.cancel();
    EXPECT_FALSE(deadline.armed());
}

// At expiry the action runs before the process ends; one cleared before
// never runs.
TEST_F(StopRequestTest, DeadlineRunsItsActionBeforeEndingTheProcess) {
    using namespace std::chrono_literals;
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const auto expireWithAction = [](bool cleared) {
        installStopSignalHandlers();
        requestStopAsTheSystem(SIGTERM);
        StopDeadline deadline(100ms);
        {
            StopDeadline::ActionScope action(deadline, [] { std::fputs("son satır yazıldı\n", stderr); });
            if (!cleared) {
                deadline.arm();
                std::this_thread::sleep_for(60s);
            }
        }
        deadline.arm();
        std::this_thread::sleep_for(60s);
    };
    EXPECT_EXIT(expireWithAction(false), ::testing::ExitedWithCode(stopStatus(SIGTERM)), "son satır yazıldı");
    // The deadline's line alone (GoogleTest's own simple expressions on
    // Windows, where "." never matches a line end).
    const char* const deadlineLineAlone = platform::kIsWindows ? "^tesvira: sunucu.*\n$" : "^tesvira: sunucu[^\n]*\n$";
    EXPECT_EXIT(expireWithAction(true), ::testing::ExitedWithCode(stopStatus(SIGTERM)), deadlineLineAlone);
}

// A deadline that watches for the request starts counting when a signal
// comes, even while the only other thread waits; without a request it never
// ends the process.
TEST_F(StopRequestTest, WatchingDeadlineStartsCountingAtTheRequest) {
    using namespace std::chrono_literals;
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const auto hangBeforeTheRequest = [] {
        installStopSignalHandlers();
        StopDeadline deadline(200ms);
        deadline.armOnStopRequest();
        std::this_thread::sleep_for(300ms);
        if (deadline.armed()) std::_Exit(99);
        requestStopAsTheSystem(SIGINT);
        std::this_thread::sleep_for(60s);
    };
    EXPECT_EXIT(hangBeforeTheRequest(), ::testing::ExitedWithCode(stopStatus(SIGINT)), "sunucu yanıt vermiyor");

    StopDeadline idle(200ms);
    idle.armOnStopRequest();
    std::this_thread::sleep_for(400ms);
    EXPECT_FALSE(idle.armed());
}

} // namespace
} // namespace tesvira
