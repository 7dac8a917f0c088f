// A line of the stock list cut into its fixed columns, and the trimming of
// its barcode and name.
#include "import/FieldConversions.h"
#include "import/StockListRecord.h"

#include "support/StockListWriter.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>

namespace tesvira {
namespace {

using test::markedListLine;

using namespace std::string_literals;

// Checks how one stock list line is cut by fixed positions into barcode, name, profit rate, VAT
// rate, price date and price. Tables of lines go through cutFields and each resulting field is
// compared; a separate test hands the cut fields to the number and date parsers. Barcode and name
// come back trimmed by trimControls, whose byte rule has its own table, while the other four keep
// their padding. A line may end anywhere: a column it reaches only partly is shortened, and those
// beyond its end are empty.
TEST(CutFieldsTest, CutsTheColumns) {
    const std::string full =
        markedListLine("8699514010019", "PAROL 500 MG 20 TABLET", "25,00", "8", "01.02.2008", "12,50");
    // The shortened lines below count on this length. The price starts at index 91, so the first
    // 95 characters leave four of it, "12,5", and the first 80 leave no date at all.
    ASSERT_EQ(full.size(), 101u);
    struct {
        const char* name;
        std::string line;
        // Filled by position, so the strings must follow the order of the record's fields. The
        // overflow flag is not compared in this test.
        StockListRecord expected;
    } const cases[] = {
        {"full line",
         full,
         {"8699514010019", "PAROL 500 MG 20 TABLET", "25,00     ", "8  ", "01.02.2008", "12,50     "}},
        {"past position 101 is not read",
         full + "|IGNORED",
         {"8699514010019", "PAROL 500 MG 20 TABLET", "25,00     ", "8  ", "01.02.2008", "12,50     "}},
        {"13 characters", "8699514010019", {"8699514010019", "", "", "", "", ""}},
        {"blank line", "", {"", "", "", "", "", ""}},
        {"only spaces in the barcode", std::string(13, ' ') + "|NAME", {"", "NAME", "", "", "", ""}},
        {"line ends inside the name", "123          |ASPIRIN", {"123", "ASPIRIN", "", "", "", ""}},
        {"line ends inside the price",
         full.substr(0, 95),
         {"8699514010019", "PAROL 500 MG 20 TABLET", "25,00     ", "8  ", "01.02.2008", "12,5"}},
        {"line ends on an unread position",
         full.substr(0, 80),
         {"8699514010019", "PAROL 500 MG 20 TABLET", "25,00     ", "8  ", "", ""}},
        {"controls trimmed, Windows-1254 letters kept",
         markedListLine("\t 8699\x01", "\xA0\xDE\xFD\xF0 \xE7\xA0\t", "", "", "", ""),
         {"8699", "\xA0\xDE\xFD\xF0 \xE7\xA0", "          ", "   ", "          ", "          "}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const StockListRecord r = cutFields(c.line);
        EXPECT_EQ(r.barcode, c.expected.barcode);
        EXPECT_EQ(r.name, c.expected.name);
        EXPECT_EQ(r.profitRate, c.expected.profitRate);
        EXPECT_EQ(r.vatRate, c.expected.vatRate);
        EXPECT_EQ(r.priceDate, c.expected.priceDate);
        EXPECT_EQ(r.price, c.expected.price);
    }
}

// Position 14 is not read; a byte above the trimming rule's blank there means
// the barcode goes on past its 13 columns.
TEST(CutFieldsTest, BarcodeThatGoesOnAtPosition14Overflows) {
    // Dropping 14 characters removes the barcode column and the unread position after it. Each
    // case puts its own 14 in front, which keeps the later columns in place.
    const std::string rest = test::listLine("", "PAROL", "25", "8", "01.02.2008", "10").substr(14);
    struct {
        const char* name;
        std::string line;
        bool overflows;
    } const cases[] = {
        {"14-digit code", "86995140100191" + rest, true},
        {"columns shifted right by one", " 8699514010019" + rest, true},
        {"a letter at 14", "8699514010019X" + rest, true},
        {"a Windows-1254 letter at 14", "8699514010019\xDE" + rest, true},
        {"short barcode, text at 14", "8699         A" + rest, true},
        {"exactly 13 characters", "8699514010019", false},
        {"space at 14", "8699514010019 " + rest, false},
        {"tab at 14", "8699514010019\t" + rest, false},
        {"other blank at 14", "8699514010019\x1f" + rest, false},
        {"DEL at 14 is above 32", "8699514010019\x7f" + rest, true},
        {"blank barcode, text at 14", "             A" + rest, false},
        {"blank line", "", false},
        {"the other unread positions are not checked",
         test::markedListLine("8699514010019", "PAROL", "25", "8", "01.02.2008", "10").replace(13, 1, " "), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const StockListRecord r = cutFields(c.line);
        // A byte above 32 at index 13 is not enough: with 13 spaces before the "A" no barcode is
        // left after trimming, so nothing overflows.
        EXPECT_EQ(r.barcodeOverflows, c.overflows);
        if (!c.line.empty()) {
            // Overflow sets the flag without changing the cut. The line shifted right by one still
            // yields its first 13 characters, trimmed to "869951401001".
            EXPECT_EQ(r.barcode, trimControls(c.line.substr(0, 13))); // cut as before
        }
    }
}

TEST(CutFieldsTest, ThirteenCharacterLineConvertsToNothing) {
    const StockListRecord r = cutFields("8699514010019");
    const RegionalSettings settings;
    EXPECT_EQ(parseNumberField(r.profitRate, settings), 0.0);
    EXPECT_EQ(parseNumberField(r.vatRate, settings), 0.0);
    // An empty date gives 0.0 even though a year is passed in.
    EXPECT_EQ(parseDateField(r.priceDate, settings, 2024), 0.0);
    EXPECT_EQ(parseNumberField(r.price, settings), 0.0);
}

TEST(TrimControlsTest, RemovesBytesUpTo32AtBothEnds) {
    struct {
        // Texts holding a zero byte need std::string and the s suffix; a plain literal would end
        // at the first zero.
        std::string text;
        std::string expected;
    } const cases[] = {
        {"", ""},
        {" \t\r\n ", ""},
        {"\0\x01\x1f a b \x20\0"s, "a b"},
        {"\x21x\x7f", "\x21x\x7f"},
        {"\x80\xA0x\xA0\xFF", "\x80\xA0x\xA0\xFF"},
        {"a\0b"s, "a\0b"s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // Bytes from 0x80 up must count as above 32, so 0xA0 stays at both ends, and a zero byte
        // between letters is kept.
        EXPECT_EQ(trimControls(c.text), c.expected);
    }
}

} // namespace
} // namespace tesvira
