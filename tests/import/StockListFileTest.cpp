/*
 * Writes small and large lists to a temporary folder, reads them back through StockListFile and
 * compares lines and byte counts. Expected results come from three sources: tables written by
 * hand, which expectLines runs with each size in kBufferSizes; readByteByByte, a plain model of
 * the line rules that random files are checked against; and the reader itself, where a limited
 * read must equal the cut result of an unlimited one. The remaining tests drive a reader directly,
 * since they depend on the order of calls: open, read, rewind, close or move. Encoding is settled
 * from the file's content, so the bytes of a case decide which rules apply to it.
 */
#include "StockListFileFixture.h"
#include "dbaccess/Cp1254.h"
#include "import/StockListFile.h"
#include "import/StockListRecord.h"

#include "support/StockListWriter.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <new>
#include <random>
#include <string>
#include <vector>

// The stock list reader on files alone, on every system: the line rules, the
// header lines, lists saved as UTF-8 or UTF-16, the line limit, and moving a
// reader. What needs POSIX (memory limits, FIFOs, links, modes, locks, a
// list changed while read) is in StockListFilePosixTest.cpp.
namespace tesvira {
namespace {

using test::markedListLine;

// The result must not depend on where a buffer ends. The tiny sizes put such ends between CR and
// LF, before a Ctrl-Z and inside multi-byte characters even in lists of a few bytes.
const std::size_t kBufferSizes[] = {1, 2, 3, 7, StockListFile::kDefaultBufferSize};

// ---------------------------------------------------------------------------
// Line rules

std::vector<LineCase> lineCases() {
    // Stands for the size of the case's content; expectLines puts the real number in its place.
    const auto all = std::string::npos;
    // Holds 253 of the 256 byte values. The three left out are the ones the line rules act on, so
    // the rest must come back as they were written.
    std::string everyByte; // every byte but LF, CR and Ctrl-Z, NUL included
    for (int b = 0; b < 256; ++b)
        if (b != 10 && b != 13 && b != 26) everyByte += static_cast<char>(b);
    // The last column tells the two roles of Ctrl-Z apart. At the start of a line it ends the data
    // and is not consumed: "a\n", Ctrl-Z, "b\nc\n" stops at 2. Inside a line it only ends that
    // line's text, and the bytes up to and including the LF still count, so such a list is
    // consumed whole.
    return {
        {"LF", "a\nb\n", {"a", "b"}, all},
        {"CR LF", "a\r\nb\r\n", {"a", "b"}, all},
        {"CR alone does not end a line", "a\rb\n", {"ab"}, all},
        {"every CR is dropped", "AB\rCD\r\n", {"ABCD"}, all},
        {"CRs around the text", "\r\ra\r\r\n\r", {"a", ""}, all},
        {"last line without LF", "a\nb", {"a", "b"}, all},
        {"last line ends in CR", "a\r", {"a"}, all},
        {"blank line", "a\n\nb\n", {"a", "", "b"}, all},
        {"blank CR LF line", "a\r\n\r\nb", {"a", "", "b"}, all},
        {"empty file", "", {}, all},
        {"only LF", "\n", {""}, all},
        {"Ctrl-Z at the start of a line ends the data", "a\n" + Z + "b\nc\n", {"a"}, 2},
        {"Ctrl-Z at the start of the file", Z + "a\n", {}, 0},
        {"Ctrl-Z after the last LF", "a\r\n" + Z, {"a"}, 3},
        {"Ctrl-Z inside a line ends its text", "ab" + Z + "cd\nef\n", {"ab", "ef"}, all},
        {"rest after Ctrl-Z skipped up to LF", "ab" + Z + "c\r" + Z + "d\r\nef", {"ab", "ef"}, all},
        {"Ctrl-Z inside the last line", "ab" + Z + "cd", {"ab"}, all},
        {"Ctrl-Z inside, then Ctrl-Z at a line start", "a" + Z + "\n" + Z + "b\n", {"a"}, 3},
        {"a CR before Ctrl-Z makes it inside the line", "\r" + Z + "a\nb\n", {"", "b"}, all},
        {"bytes pass unchanged", everyByte + "\r\n" + everyByte, {everyByte, everyByte}, all},
    };
}

} // namespace

// Defined between two unnamed namespaces because a member of StockListFileTest has to be defined
// in a namespace that encloses the class. It still sees kBufferSizes, which is in the same source
// file.
void StockListFileTest::expectLines(const std::vector<LineCase>& cases) {
    for (const LineCase& c : cases) {
        // One file serves all buffer sizes of a case; the next case overwrites it under the same
        // name.
        const std::string path = writeFile(c.content);
        for (const std::size_t bufferSize : kBufferSizes) {
            SCOPED_TRACE(std::string(c.name) + ", buffer " + std::to_string(bufferSize));
            const ReadResult result = readAll(path, bufferSize);
            EXPECT_EQ(result.lines, c.lines);
            // Lines alone would not show a reader that stops too early or runs past a Ctrl-Z, so
            // the position is compared too.
            EXPECT_EQ(result.consumed, c.consumed == std::string::npos ? c.content.size() : c.consumed);
        }
    }
}

namespace {

TEST_F(StockListFileTest, LinesFollowTheLineRules) { expectLines(lineCases()); }

// The data ends at byte 2, exactly where the 2-byte buffer ends, so the Ctrl-Z is the first byte
// of the next fill. Asking again must neither step over it nor return the "b" behind it.
TEST_F(StockListFileTest, EndOfDataStaysTheEnd) {
    StockListFile file(2);
    ASSERT_TRUE(file.open(writeFile("a\n" + Z + "b\n")));
    // The size on disk, with the Ctrl-Z and what follows it: 2 + 1 + 2 bytes.
    EXPECT_EQ(file.fileSize(), 5u);
    EXPECT_EQ(file.readLine(), "a");
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(file.atEnd());
        EXPECT_EQ(file.readLine(), "");
        EXPECT_EQ(file.bytesConsumed(), 2u);
    }
}

TEST_F(StockListFileTest, OneMegabyteLine) {
    std::string line(1 << 20, 'x');
    // Letters at every 997th place make a lost, doubled or swapped stretch visible, which a line
    // of nothing but x would hide. The letter moves on by 9 each time (997 % 26), so neighbouring
    // marks differ.
    for (std::size_t i = 0; i < line.size(); i += 997) line[i] = static_cast<char>('A' + i % 26);
    // Two CRs on either side of the first boundary of the default buffer.
    const std::string header = "h1\r\nh2\r\n";
    // Keeps line free of CRs, as it is also the expected result.
    std::string written = line;
    // The header takes 8 bytes, so this place in the line is byte kDefaultBufferSize - 1 of the
    // file: the first CR is the last byte of the first buffer, the second CR the first byte of the
    // next.
    written.insert(StockListFile::kDefaultBufferSize - header.size() - 1, "\r\r");
    const std::string path = writeFile(header + written + "\r\nnext");

    const ReadResult result = readAll(path);
    ASSERT_EQ(result.lines.size(), 4u);
    EXPECT_EQ(result.lines[2].size(), line.size());
    // Compared as a truth value, so that a mismatch does not print two lines of a megabyte each;
    // the size check above gives the first hint.
    EXPECT_TRUE(result.lines[2] == line);
    EXPECT_EQ(result.lines[3], "next");
}

// The import run reads and discards two header lines, then reads data lines
// while the file is not at its end.
TEST_F(StockListFileTest, DataStartsAtTheThirdLine) {
    // Lists with fewer than two header lines must give no data. A blank third line is still data
    // and gives one empty string.
    struct {
        const char* name;
        std::string content;
        std::vector<std::string> data;
    } const cases[] = {
        {"0 lines", "", {}},
        {"1 line", "header\r\n", {}},
        {"1 line without LF", "header", {}},
        {"2 lines", "h1\r\nh2\r\n", {}},
        {"2 lines, last without LF", "h1\nh2", {}},
        {"2 blank lines", "\n\n", {}},
        {"3 lines", "h1\r\nh2\r\ndata\r\n", {"data"}},
        {"3 lines, last without LF", "h1\nh2\ndata", {"data"}},
        {"3 lines, last blank", "h1\nh2\n\n", {""}},
        {"Ctrl-Z starts line 2", "h1\n" + Z + "h2\ndata\n", {}},
        {"Ctrl-Z starts line 3", "h1\nh2\n" + Z + "data\n", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StockListFile file;
        ASSERT_TRUE(file.open(writeFile(c.content)));
        // Both header lines are read without asking atEnd first, so on an empty or one-line list
        // this relies on readLine giving an empty string at the end of the data.
        file.readLine();
        file.readLine();
        // The bound of 10 below ends the loop even if the reader never reports its end; no case
        // has more than one data line.
        std::vector<std::string> data;
        while (!file.atEnd() && data.size() < 10) data.push_back(file.readLine());
        EXPECT_EQ(data, c.data);
    }
}

// The line rules read a byte at a time, for comparison with the buffered reader.
ReadResult readByteByByte(const std::string& s) {
    ReadResult r;
    std::size_t i = 0;
    // Ctrl-Z is tested here only at the start of a line. The loop then ends with i still on it,
    // which keeps it out of the consumed count.
    while (i < s.size() && s[i] != Z[0]) {
        std::string line;
        bool stopped = false;
        // Goes on to the LF after a Ctrl-Z, only without adding text: "ab", Ctrl-Z, "cd\nef" gives
        // "ab" and then "ef". A line that starts with CR and then Ctrl-Z is entered because its
        // first byte is the CR, and gives an empty line.
        for (; i < s.size() && s[i] != '\n'; ++i) {
            if (s[i] == Z[0])
                stopped = true;
            else if (!stopped && s[i] != '\r')
                line += s[i];
        }
        // Steps over the LF. A last line without one leaves i at the end of the content.
        if (i < s.size()) ++i;
        r.lines.push_back(line);
    }
    r.consumed = i;
    return r;
}

// The buffered reader against a byte-at-a-time reading of the same rules, on
// random files whose lines cross the buffer's boundaries.
TEST_F(StockListFileTest, RandomFilesReadAsByteByByte) {
    // A fixed seed gives the same engine output on each run, so a failing file number can be run
    // again. The distributions may turn that output into other values with another standard
    // library.
    std::mt19937 random(26);
    // 3 of the 25 characters are LF, so lines average about seven bytes before it. E7 and FE are
    // never followed by a UTF-8 continuation byte here, so no multi-byte sequence forms and the
    // bytes must come back unconverted.
    const std::string alphabet = "aaaaaaaaaaaaaaaa\xE7\xFE \r\r\n\n\n\x1a";
    std::uniform_int_distribution<int> pick(0, static_cast<int>(alphabet.size()) - 1);
    std::uniform_int_distribution<int> length(0, 3000);
    std::uniform_int_distribution<int> smallBuffer(1, 64);
    std::uniform_int_distribution<int> ctrlZChance(0, 99);
    for (int i = 0; i < 200; ++i) {
        std::string content(static_cast<std::size_t>(length(random)), 'a');
        for (char& c : content) {
            c = alphabet[static_cast<std::size_t>(pick(random))];
            // One drawn character in 25 is a Ctrl-Z and one in 100 of those stays, about one per
            // 2500 bytes.
            if (c == Z[0] && ctrlZChance(random) != 0) c = 'z'; // keep most files going past their first Ctrl-Z
        }
        const std::size_t bufferSize =
            i % 4 == 0 ? StockListFile::kDefaultBufferSize : static_cast<std::size_t>(smallBuffer(random));
        SCOPED_TRACE("file " + std::to_string(i) + ", buffer " + std::to_string(bufferSize));
        const ReadResult expected = readByteByByte(content);
        const ReadResult actual = readAll(writeFile(content), bufferSize);
        // Stops at the first file that differs; the trace gives its number and buffer size.
        ASSERT_EQ(actual.lines, expected.lines);
        ASSERT_EQ(actual.consumed, expected.consumed);
    }
}

// ---------------------------------------------------------------------------
// Lists saved as UTF-8

TEST_F(StockListFileTest, UnicodeListsAreReadAsTheSameWindows1254Characters) {
    // Consumed bytes are those of the file, not of the converted text: a byte-order mark counts as
    // 3, and "ş\n" before a Ctrl-Z also as 3, though it is read as a single character.
    const auto all = std::string::npos;
    // Not well-formed UTF-8: Ş is the single byte DE, which in UTF-8 would need a continuation
    // byte after it, and U is none. The list must therefore come back byte for byte.
    const std::string cp1254Turkish = cp("ŞURUP İÇİN ığüşöç ĞÜÇÖ");
    // With a byte-order mark a list is UTF-8 even where it is malformed, and the bad bytes become
    // question marks: one for the cut sequence E2 82, two for C0 8A, three for ED A0 80. Without
    // the mark, one malformed sequence anywhere turns the whole list into Windows-1254, the lines
    // before it included: in "ş\n\xFE\n" the first line comes back as the two bytes C5 9F.
    expectLines({
        {"UTF-8 with Turkish letters", "ŞURUP\r\nİĞÜÇÖ ığüşöç\n", {cp("ŞURUP"), cp("İĞÜÇÖ ığüşöç")}, all},
        {"byte-order mark is not text", kByteOrderMark + "a\r\nb", {"a", "b"}, all},
        {"only a byte-order mark", kByteOrderMark, {}, all},
        {"byte-order mark, then Ctrl-Z", kByteOrderMark + Z + "a\n", {}, 3},
        {"byte-order mark, then Windows-1254 letters",
         kByteOrderMark + "\xDE"
                          "a\xFE\n",
         {"?a?"},
         all},
        {"a second byte-order mark is text", kByteOrderMark + kByteOrderMark + "a", {"?a"}, all},
        {"characters the code page lacks", "→ə😀€ş\n", {"???\x80\xFE"}, all},
        {"Ctrl-Z inside a UTF-8 line", "ş" + Z + "ç\nğ\n", {"\xFE", "\xF0"}, all},
        {"Ctrl-Z starts a line of a UTF-8 list", "ş\n" + Z + "ç\n", {"\xFE"}, 3},
        {"CR inside a UTF-8 line", "\rş\rç\r\n", {"\xFE\xE7"}, all},
        // The carriage return rule applies to the converted text: a CR never
        // joins the bytes around it into a character.
        {"CR between the bytes of a character", kByteOrderMark + "\xC3\r\xA7\n", {"??"}, all},
        {"an overlong line feed is no line end",
         kByteOrderMark + "a\xC0\x8A"
                          "b\n",
         {"a??b"},
         all},
        {"a surrogate is no character", kByteOrderMark + "\xED\xA0\x80\n", {"???"}, all},
        {"a cut sequence is one ?",
         kByteOrderMark + "\xE2\x82"
                          "a\n",
         {"?a"},
         all},
        // Every other list is read as Windows-1254 bytes.
        {"ASCII only", "abc\x7f\x01\r\nd", {"abc\x7f\x01", "d"}, all},
        {"Windows-1254 Turkish letters", cp1254Turkish + "\r\n", {cp1254Turkish}, all},
        {"well-formed up to a last Windows-1254 letter", "ş\n\xFE\n", {"\xC5\x9F", "\xFE"}, all},
        {"a sequence cut by the end of the file", "ş\n\xC5", {"\xC5\x9F", "\xC5"}, all},
        {"an overlong form", "ş\xC0\xAF\n", {"\xC5\x9F\xC0\xAF"}, all},
        {"an incomplete byte-order mark",
         "\xEF\xBB"
         "a\n",
         {"\xEF\xBB"
          "a"},
         all},
    });
}

// UTF-16 text of ASCII and Turkish characters, in either byte order, with or
// without its byte-order mark.
std::string utf16(const std::u16string& text, bool bigEndian, bool byteOrderMark) {
    std::string bytes;
    // Appends one 16-bit unit in the chosen order: Ü (00DC) becomes DC 00 in little-endian and 00
    // DC in big-endian.
    const auto put = [&](char16_t c) {
        const char high = static_cast<char>(c >> 8);
        const char low = static_cast<char>(c & 0xFF);
        bytes += bigEndian ? high : low;
        bytes += bigEndian ? low : high;
    };
    // The mark goes through the same function, so it comes out as FF FE or FE FF and tells the
    // order of what follows.
    if (byteOrderMark) put(u'\xFEFF');
    for (const char16_t c : text) put(c);
    return bytes;
}

TEST_F(StockListFileTest, Utf16ListsAreToldByTheirFirstBytes) {
    const std::u16string list =
        u"BARKOD        ÜRÜN ADI\r\n------\r\n8691000000001 ŞURUP İÇİN ığüşöç    25 8 01.02.2008 10\r\n";
    using E = ListEncoding;
    // Contents with NULs are given with their length, as a string built from a bare literal would
    // end at the first NUL; the 20 counts both NULs and the CR LF. Literals are split after a hex
    // escape where the next character is itself a hex digit, which the escape would otherwise
    // swallow.
    struct {
        const char* name;
        std::string content;
        ListEncoding encoding;
    } const cases[] = {
        {"little-endian with byte-order mark", utf16(list, false, true), E::Utf16LittleEndian},
        {"little-endian without byte-order mark", utf16(list, false, false), E::Utf16LittleEndian},
        {"big-endian with byte-order mark", utf16(list, true, true), E::Utf16BigEndian},
        {"big-endian without byte-order mark", utf16(list, true, false), E::Utf16BigEndian},
        {"only the byte-order mark", "\xFF\xFE", E::Utf16LittleEndian},
        {"one character, no mark", std::string("8\0", 2), E::Utf16LittleEndian},
        {"Windows-1254", cp("8691000000001 ŞURUP İÇİN ığüşöç\r\n"), E::Windows1254},
        {"UTF-8", "8691000000001 ŞURUP İÇİN ığüşöç\r\n", E::Utf8},
        {"UTF-8 with its byte-order mark",
         "\xEF\xBB\xBF"
         "8691\r\n",
         E::Utf8},
        {"empty", "", E::Windows1254},
        {"a few NULs in Windows-1254 text", std::string("8691000000001\0 A\0B\r\n", 20), E::Windows1254},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The encoding is asked for right after open, before any line is read, and must not depend
        // on a 3-byte buffer holding enough of the list.
        StockListFile file(3);
        ASSERT_TRUE(file.open(writeFile(c.content)));
        EXPECT_EQ(file.encoding(), c.encoding);
    }
    // Past its start a list is not looked at: a Windows-1254 list with
    // UTF-16 bytes far down is a Windows-1254 list.
    std::string late = std::string(8192, 'a') + utf16(list, false, true);
    // The 8192 letters in front have to cover all that the reader looks at to recognise UTF-16. If
    // it is made to look further, this run has to grow with it.
    StockListFile file;
    ASSERT_TRUE(file.open(writeFile(late)));
    // The byte FF never occurs in UTF-8, so the list is not taken for that either.
    EXPECT_EQ(file.encoding(), ListEncoding::Windows1254);
}

TEST_F(StockListFileTest, RewindReadsTheSameLinesAgain) {
    // One list for each way of reading: UTF-8 without a mark, UTF-8 with one, and Windows-1254.
    // The first also has a Ctrl-Z inside a line.
    for (const std::string& content : {std::string("h1\r\nh2\r\nşa\r\nb" + Z + "x\nc\n"),
                                       kByteOrderMark + "h1\nh2\nşa\r\nb\n", cp("h1\nh2\nşa\nb\n")}) {
        // 0 reads whole lines; 1 keeps a single character, so nearly all of each line is skipped
        // rather than returned.
        for (const std::size_t limit : {std::size_t{0}, std::size_t{1}}) {
            SCOPED_TRACE(content + " limit " + std::to_string(limit));
            StockListFile file(2);
            file.setLineLimit(limit);
            ASSERT_TRUE(file.open(writeFile(content)));
            file.rewind(); // nothing read yet
            std::vector<std::string> first;
            while (!file.atEnd()) first.push_back(file.readLine());
            const std::uint64_t consumed = file.bytesConsumed();
            // Called at the end of the data, so the end state has to be undone as well as the
            // position.
            file.rewind();
            std::vector<std::string> second;
            while (!file.atEnd()) second.push_back(file.readLine());
            // A byte-order mark taken for text on the second pass would show here as an extra
            // character in the first line.
            EXPECT_EQ(second, first);
            // The count starts again from zero and does not add up over the two passes.
            EXPECT_EQ(file.bytesConsumed(), consumed);
            EXPECT_FALSE(file.changedSinceOpen());
        }
    }
}

TEST_F(StockListFileTest, MultiByteSequenceAcrossTheBufferBoundaryIsOneCharacter) {
    // 5 is the smallest size that leaves room for at least one x in front of any split of a
    // four-byte character.
    for (const std::size_t bufferSize : {std::size_t{5}, StockListFile::kDefaultBufferSize}) {
        for (const std::string character : {"ş", "€", "😀"}) {
            // Tries each split inside the character: one for ş, two for €, three for the emoji.
            for (std::size_t before = 1; before < character.size(); ++before) {
                SCOPED_TRACE(character + ", buffer " + std::to_string(bufferSize) + ", " + std::to_string(before) +
                             " bytes before the boundary");
                // The file's only multi-byte sequence: its first bytes end the
                // first buffer, the others start the next.
                const std::string start(bufferSize - before, 'x');
                // With a buffer of 5 and two bytes of € before the boundary, the first buffer
                // holds "xxx" E2 82 and the next begins with AC. The line must be "xxx", the one
                // byte 80, then "y".
                const std::string content = start + character + "y\r\nz";
                const ReadResult result = readAll(writeFile(content), bufferSize);
                EXPECT_EQ(result.lines, (std::vector<std::string>{start + cp(character) + "y", "z"}));
                EXPECT_EQ(result.consumed, content.size());
            }
        }
    }
}

// Random UTF-8 lists, with and without a byte-order mark: the lines are those
// of the whole file converted first, the bytes consumed those of the file.
TEST_F(StockListFileTest, RandomUnicodeFilesReadAsTheirConversion) {
    std::mt19937 random(1254);
    // Whole characters only, so each list is well-formed UTF-8 and is recognised without a mark
    // too.
    const std::vector<std::string> pieces = {"a", "a", "a", "a", "a",  "a",  "ş",  "İ", "ç",
                                             "€", "→", "😀", " ", "\r", "\n", "\n", Z};
    std::uniform_int_distribution<std::size_t> pick(0, pieces.size() - 1);
    std::uniform_int_distribution<int> length(1, 1500);
    std::uniform_int_distribution<int> smallBuffer(1, 64);
    std::uniform_int_distribution<int> ctrlZChance(0, 99);
    for (int i = 0; i < 150; ++i) {
        std::string text = "ğ"; // at least one multi-byte sequence
        for (int n = length(random); n > 0; --n) {
            const std::string& piece = pieces[pick(random)];
            text += piece == Z && ctrlZChance(random) != 0 ? "z" : piece;
        }
        // Every third list has a mark and every fourth the default buffer. As 3 and 4 share no
        // factor, marked and unmarked lists both meet both kinds of buffer.
        const bool withMark = i % 3 == 0;
        const std::string content = (withMark ? kByteOrderMark : "") + text;
        const std::size_t bufferSize =
            i % 4 == 0 ? StockListFile::kDefaultBufferSize : static_cast<std::size_t>(smallBuffer(random));
        SCOPED_TRACE("file " + std::to_string(i) + ", buffer " + std::to_string(bufferSize));
        const ReadResult actual = readAll(writeFile(content), bufferSize);
        // Converting first and splitting afterwards gives the same lines because LF, CR and Ctrl-Z
        // are the same single bytes in both encodings.
        ASSERT_EQ(actual.lines, readByteByByte(cp(text)).lines);
        // Counted on the unconverted text: "ğ\n" before a Ctrl-Z is 3 bytes of the file, 6 with
        // the mark, but only 2 once converted.
        ASSERT_EQ(actual.consumed, readByteByByte(text).consumed + (withMark ? 3 : 0));
    }
}

// ---------------------------------------------------------------------------
// Lines cut at a limit

// A record's six fields, for comparison.
std::vector<std::string> fieldsOf(const StockListRecord& r) {
    // As a vector the fields compare in one step, and a mismatch prints them all.
    return {r.barcode, r.name, r.profitRate, r.vatRate, r.priceDate, r.price};
}

// The list read whole and read with a limit, with every buffer size: the same
// lines end at the same places, each limited line is the whole line's first
// `limit` characters, and, when the limit lies past the last column read,
// cutting it gives the same record.
void expectLimitedLinesAsWholeOnes(const std::string& path, std::size_t limit,
                                   const std::vector<std::size_t>& bufferSizes) {
    for (const std::size_t bufferSize : bufferSizes) {
        SCOPED_TRACE("buffer " + std::to_string(bufferSize) + ", limit " + std::to_string(limit));
        const ReadResult whole = readAll(path, bufferSize);
        const ReadResult limited = readAll(path, bufferSize, limit);
        // Has to stop here on a mismatch, since the loop below uses the same index for both lists.
        ASSERT_EQ(limited.lines.size(), whole.lines.size());
        // A cut line is still consumed up to its LF, so the next one starts at the same place.
        EXPECT_EQ(limited.consumed, whole.consumed);
        for (std::size_t i = 0; i < whole.lines.size(); ++i) {
            SCOPED_TRACE("line " + std::to_string(i + 1));
            // The limit counts characters of the finished line, after conversion and without the
            // dropped CRs. A line shorter than the limit stays whole.
            EXPECT_EQ(limited.lines[i], whole.lines[i].substr(0, limit));
            // With a smaller limit the columns behind it are gone, and the records could not be
            // equal.
            if (limit >= kLastColumnRead) {
                EXPECT_EQ(fieldsOf(cutFields(limited.lines[i])), fieldsOf(cutFields(whole.lines[i])));
            }
        }
    }
}

TEST_F(StockListFileTest, LinesCutAtTheLastColumnReadGiveTheSameRecords) {
    const std::string full =
        markedListLine("8699514010019", cp("ŞURUP İÇİN ÖLÇEK ğüşıöç"), "25,00", "8", "01.02.2008", "12,50");
    // The cases below aim at the limit by building on a line that ends exactly there. With another
    // width they would still pass but no longer test the cut.
    ASSERT_EQ(full.size(), kLastColumnRead);
    const std::string utf8Full = utf8FromCp1254(full);
    const std::string before = full.substr(0, kLastColumnRead - 1); // one short of the limit
    const std::string utf8Before = utf8FromCp1254(before);
    // Starts with a bar so that one character too many is easy to see, and its 307 bytes make the
    // skipped part span several of the smaller buffers.
    const std::string tail = "|KALAN " + std::string(300, 'x');
    // The limit falls on the first character that counts after `before`: in "\rX" that is the X,
    // as the CR is dropped. Where `before` follows a byte-order mark, its Windows-1254 letters are
    // malformed UTF-8 and become one question mark each, so its length in characters stays the
    // same. The case using before.substr(1) has one character less, so its cut sequence is the
    // last but one kept and the "a" the last.
    struct {
        const char* name;
        std::string content;
    } const cases[] = {
        // Windows-1254 lists
        {"longer than the limit", full + tail + "\r\n" + full + "\r\n"},
        {"exactly the limit, and one short", full + "\n" + before + "\n"},
        {"CRs inside the kept part",
         "\r" + full.substr(0, 13) + "\r|" + full.substr(14, 40) + "\r\r" + full.substr(54) + tail + "\r\n"},
        {"CRs after the kept part", full + "\r\r\r" + tail + "\r\r\n" + full},
        {"a CR where the limit falls", before + "\rX" + tail + "\n"},
        {"Ctrl-Z before the limit", full.substr(0, 40) + Z + full.substr(40) + tail + "\n" + full + "\n"},
        {"Ctrl-Z where the limit falls", full + Z + tail + "\n" + full + "\n"},
        {"Ctrl-Z after the limit", full + tail + Z + "\r\nsonra\n"},
        {"Ctrl-Z starts the line after a long one", full + tail + "\n" + Z + full + "\n"},
        {"blank and short lines", "\r\n\n8699\r\n" + full.substr(0, 70) + "\n"},
        {"last line long, without LF", "h1\r\nh2\r\n" + full + tail},
        // UTF-8 lists
        {"UTF-8, longer than the limit", utf8Full + "şç€😀" + tail + "\r\n" + utf8Full + "\n"},
        {"UTF-8 with a byte-order mark", kByteOrderMark + utf8Full + "ğ" + tail + "\r\n" + utf8Full},
        {"UTF-8, CRs inside the kept part and after it",
         kByteOrderMark + "\r" + utf8Full.substr(0, 20) + "\r\r" + utf8Full.substr(20) + "\r\rş\r" + tail + "\n"},
        {"UTF-8, a two-byte character at the limit", utf8Before + "şç" + tail + "\n"},
        {"UTF-8, a four-byte character at the limit", utf8Before + "😀ş\n" + utf8Before + "😀"},
        {"UTF-8, a cut sequence at the limit", kByteOrderMark + before +
                                                   "\xE2\x82"
                                                   "b" +
                                                   tail + "\n"},
        {"UTF-8, a cut sequence just before the limit", kByteOrderMark + before.substr(1) +
                                                            "\xF0\x9F\x98"
                                                            "ab\n"},
        {"UTF-8, a CR between the bytes of a character at the limit", kByteOrderMark + before +
                                                                          "\xC3\r\xA7"
                                                                          "c\n"},
        {"UTF-8, a sequence cut by Ctrl-Z", utf8Before.substr(0, 30) + "\xC5" + Z + "ş" + tail + "\nş\n"},
        {"UTF-8, a sequence cut by Ctrl-Z at the limit", kByteOrderMark + before + "\xC5" + Z + tail + "\nş\n"},
        {"UTF-8, Ctrl-Z after the limit", utf8Full + "ş" + Z + tail + "\n" + Z + "ş\n"},
        {"UTF-8, a sequence cut by the line's end", kByteOrderMark + before.substr(0, 50) + "\xE2\x82\r\nş\n\xE2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Buffers of 101 and 102 bytes end inside the characters at the limit.
        expectLimitedLinesAsWholeOnes(writeFile(c.content), kLastColumnRead,
                                      {1, 2, 3, 7, 101, 102, StockListFile::kDefaultBufferSize});
    }
}

// Random lists of short lines with CRs, Ctrl-Zs, multi-byte characters and
// cut sequences, read with small limits: the limit falls on every kind of
// byte.
TEST_F(StockListFileTest, RandomListsCutAtAnyLimitAsWholeLines) {
    std::mt19937 random(101);
    // Holds stray and cut bytes beside whole characters. Behind a mark they become question marks;
    // without one they make the list Windows-1254, where the bytes of ş count as two characters
    // towards the limit.
    const std::vector<std::string> pieces = {"a", "a",    "a",        "a",  "b",  "\xE7", "\xFE", "ş", "€",
                                             "😀", "\xC5", "\xE2\x82", "\r", "\r", "\n",   "\n",   Z,   " "};
    std::uniform_int_distribution<std::size_t> pick(0, pieces.size() - 1);
    std::uniform_int_distribution<int> length(0, 400);
    // An LF is drawn for one piece in nine, so limits of 1 to 12 fall inside some lines and beyond
    // the end of others.
    std::uniform_int_distribution<std::size_t> limit(1, 12);
    std::uniform_int_distribution<std::size_t> bufferSize(1, 16);
    std::uniform_int_distribution<int> chance(0, 9);
    for (int i = 0; i < 150; ++i) {
        std::string content = i % 3 == 0 ? kByteOrderMark : "";
        for (int n = length(random); n > 0; --n) {
            const std::string& piece = pieces[pick(random)];
            content += piece == Z && chance(random) != 0 ? "z" : piece;
        }
        SCOPED_TRACE("file " + std::to_string(i));
        // These limits lie far below the last column read, so only lines and byte counts are
        // compared, not records.
        expectLimitedLinesAsWholeOnes(writeFile(content), limit(random), {bufferSize(random)});
    }
}

TEST_F(StockListFileTest, CloseReopenAndMove) {
    // Separate names, as a second file under the default name would overwrite the first.
    const std::string first = writeFile("a\nb\n", "first");
    const std::string second = writeFile("c\n", "second");

    StockListFile file;
    ASSERT_TRUE(file.open(first));
    EXPECT_EQ(file.readLine(), "a");
    // Moved in the middle of the list: the position goes along, 2 bytes for "a\n", and the next
    // line read is "b".
    StockListFile moved(std::move(file));
    EXPECT_FALSE(file.isOpen());
    EXPECT_TRUE(moved.isOpen());
    EXPECT_EQ(moved.bytesConsumed(), 2u);
    EXPECT_EQ(moved.readLine(), "b");

    ASSERT_TRUE(moved.open(second)); // closes the first file
    // Nothing of the first list may remain, neither its count nor lines already buffered.
    EXPECT_EQ(moved.bytesConsumed(), 0u);
    EXPECT_EQ(moved.fileSize(), 2u);
    EXPECT_EQ(moved.readLine(), "c");
    moved.close();
    EXPECT_FALSE(moved.isOpen());
    // A closed reader counts as at its end, so a loop that reads until atEnd stops at once.
    EXPECT_TRUE(moved.atEnd());

    ASSERT_TRUE(file.open(first)); // a moved-from reader can be used again
    EXPECT_EQ(file.readLine(), "a");
}

} // namespace
} // namespace tesvira
