#include <gtest/gtest.h>

#include <clocale>

// Every test binary adopts the process locale from the environment first, as the
// window's toolkit does at start, so the suite meets the same locale traps
// (LC_ALL=tr_TR.UTF-8 in the test command) that the users' desktops set.
int main(int argc, char** argv) {
    std::setlocale(LC_ALL, "");
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
