// The stop request: SIGTERM, SIGINT and SIGHUP only record it, the first
// signal is the one remembered, and the program can request and forget it.
#include "import/StopRequest.h"

#include <gtest/gtest.h>

#include <csignal>

namespace tesvira {
namespace {

class StopRequestTest : public ::testing::Test {
protected:
    void SetUp() override {
        installStopSignalHandlers();
        clearStopRequest();
    }
    void TearDown() override { clearStopRequest(); }
};

TEST_F(StopRequestTest, SignalsAreRecordedAndTheFirstOneIsRemembered) {
    EXPECT_FALSE(stopRequested());
    EXPECT_EQ(stopSignal(), 0);

    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(signal);
        ASSERT_EQ(std::raise(signal), 0);  // the process goes on
        EXPECT_TRUE(stopRequested());
        EXPECT_EQ(stopSignal(), signal);
        ASSERT_EQ(std::raise(SIGTERM), 0);
        EXPECT_EQ(stopSignal(), signal);
        clearStopRequest();
        EXPECT_FALSE(stopRequested());
        EXPECT_EQ(stopSignal(), 0);
    }
}

TEST_F(StopRequestTest, RequestWithoutASignalNamesNone) {
    requestStop();
    EXPECT_TRUE(stopRequested());
    EXPECT_EQ(stopSignal(), 0);
    ASSERT_EQ(std::raise(SIGINT), 0);
    EXPECT_EQ(stopSignal(), SIGINT) << "a signal after a request is still remembered";
}

} // namespace
} // namespace tesvira
