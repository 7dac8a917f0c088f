// UTF-8 and UTF-16 for the chooser's text.
#include "presenter/Utf16.h"

#include <gtest/gtest.h>

namespace tesvira {
namespace {

TEST(Utf16Test, TurkishAndWiderCharactersGoBothWays) {
    const std::string text = "İLAÇ ışık ŞURUP € 😀";
    const std::u16string wide = utf16FromUtf8(text);
    EXPECT_EQ(wide, u"İLAÇ ışık ŞURUP € 😀");
    EXPECT_EQ(wide.size(), 20u) << "a character beyond the first plane takes two units";
    EXPECT_EQ(utf8FromUtf16(wide), text);
}

// What is not UTF-8 (a Windows-1254 byte, a cut sequence, an overlong form)
// or a lone surrogate becomes U+FFFD, the rest stays.
TEST(Utf16Test, BrokenTextBecomesReplacementCharacters) {
    EXPECT_EQ(utf16FromUtf8("A\xDD"
                            "B"),
              u"A\uFFFDB");
    EXPECT_EQ(utf16FromUtf8("A\xC4"), u"A\uFFFD");
    EXPECT_EQ(utf16FromUtf8("\xC0\xAF"), u"\uFFFD\uFFFD");
    EXPECT_EQ(utf16FromUtf8("\xED\xA0\x80"), u"\uFFFD\uFFFD\uFFFD");
    EXPECT_EQ(utf8FromUtf16(std::u16string(u"A") + char16_t(0xD800)), "A\xEF\xBF\xBD");
    EXPECT_EQ(utf8FromUtf16(std::u16string(1, char16_t(0xDC00)) + u"B"),
              "\xEF\xBF\xBD"
              "B");
}

} // namespace
} // namespace tesvira
