// Wiping a password's buffer. (Making the process non-dumpable is tested where
// a password is read: tests/cli/PasswordInputTest.cpp.)
#include "dbaccess/SecretMemory.h"

#include <gtest/gtest.h>

#include <string>

namespace tesvira {
namespace {

TEST(SecretMemory, WipeZeroesTheWholeBufferAndEmptiesTheText) {
    std::string secret(100, 's');
    secret.resize(40); // what lies past the end is in the buffer still
    const char* buffer = secret.data();
    const std::size_t capacity = secret.capacity();
    wipe(secret);
    EXPECT_TRUE(secret.empty());
    EXPECT_EQ(secret.data(), buffer) << "the buffer was given up instead of wiped";
    EXPECT_EQ(std::string(buffer, capacity), std::string(capacity, '\0'));
}

} // namespace
} // namespace tesvira
