// The in-memory set of known barcodes: byte strings compared byte for byte,
// through the table's growth and whatever lengths the database delivers.
#include "import/KnownBarcodes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tesvira {
namespace {

std::string ean(long i) {
    std::string digits = std::to_string(i);
    return "869" + std::string(10 - digits.size(), '0') + digits;
}

TEST(KnownBarcodes, FindsExactlyTheBytesItWasGiven) {
    const std::string withNul(
        "86900\0"
        "00100",
        11);
    const std::string longer(200, 'x');    // a length of two bytes in the arena
    const std::string longest(20000, '7'); // three bytes
    KnownBarcodes known;
    for (const std::string& barcode :
         {std::string("8690000000100"), std::string(" 8690000000200"), std::string("\xDD\xC7\xFD"), std::string("abc"),
          withNul, longer, longest, std::string()}) {
        known.insert(barcode);
    }
    struct Case {
        const char* name;
        std::string barcode;
        bool found;
    } cases[] = {
        {"the same barcode", "8690000000100", true},
        {"a prefix of it", "869000000010", false},
        {"a longer one that starts with it", "86900000001000", false},
        {"with a trailing blank", "8690000000100 ", false},
        {"a leading blank kept", " 8690000000200", true},
        {"without that leading blank", "8690000000200", false},
        {"Windows-1254 letters", "\xDD\xC7\xFD", true},
        {"the same letters in other case", "\xFD\xE7\xFD", false},
        {"other case", "ABC", false},
        {"a NUL inside", withNul, true},
        {"cut at that NUL", "86900", false},
        {"200 bytes", longer, true},
        {"199 of them", std::string(199, 'x'), false},
        {"20000 bytes", longest, true},
        {"20001 bytes", longest + "7", false},
        {"the empty barcode", "", true},
    };
    for (const Case& c : cases) EXPECT_EQ(known.contains(c.barcode), c.found) << c.name;
    EXPECT_EQ(known.size(), 8u);
}

TEST(KnownBarcodes, EmptySetKnowsNothing) {
    const KnownBarcodes known;
    EXPECT_FALSE(known.contains(""));
    EXPECT_FALSE(known.contains("8690000000100"));
    EXPECT_EQ(known.size(), 0u);
}

// Many barcodes of the same shape make the table grow many times over and
// probe long runs of neighbours.
TEST(KnownBarcodes, KeepsEveryBarcodeThroughGrowthAndAddsNoneTwice) {
    const long kCount = 100000;
    KnownBarcodes known;
    for (long i = 0; i < kCount; ++i) known.insert(ean(2 * i));
    ASSERT_EQ(known.size(), static_cast<std::size_t>(kCount));
    const std::size_t memory = known.memoryBytes();

    for (long i = 0; i < kCount; i += 3) known.insert(ean(2 * i)); // again
    EXPECT_EQ(known.size(), static_cast<std::size_t>(kCount));
    EXPECT_EQ(known.memoryBytes(), memory);

    long found = 0, foundOdd = 0;
    for (long i = 0; i < kCount; ++i) {
        found += known.contains(ean(2 * i));
        foundOdd += known.contains(ean(2 * i + 1));
    }
    EXPECT_EQ(found, kCount);
    EXPECT_EQ(foundOdd, 0);
}

} // namespace
} // namespace tesvira
