// The INI reader: what a file's bytes set, and which of its lines are
// problems, read as the user wrote them.
#include "app/IniFile.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <ostream>
#include <string>
#include <vector>

namespace tesvira {
namespace {

using Kind = IniFile::Problem::Kind;
using Encoding = IniFile::Encoding;

struct Found {
    const char* section;
    const char* name;
    const char* value; // nullptr: not set
    int line;
};

struct Trouble {
    Kind kind;
    int line;
};

struct IniCase {
    const char* name;
    std::string bytes;
    std::vector<Found> found; // looked up with find(): the value that counts
    std::vector<Trouble> problems = {};
    Encoding encoding = Encoding::Utf8;
    bool byteOrderMark = false;
};

void PrintTo(const IniCase& c, std::ostream* out) { *out << c.name; }

std::string utf16(std::u16string_view text, bool bigEndian, bool byteOrderMark) {
    std::string bytes;
    const auto put = [&](char16_t unit) {
        const char high = static_cast<char>(unit >> 8);
        const char low = static_cast<char>(unit & 0xFF);
        bytes += bigEndian ? high : low;
        bytes += bigEndian ? low : high;
    };
    if (byteOrderMark) put(u'\xFEFF');
    for (const char16_t unit : text) put(unit);
    return bytes;
}

const std::u16string kUtf16Text = u"[database]\r\npath=/srv/Eczane Ş.fdb\r\n";

class IniFileTest : public ::testing::TestWithParam<IniCase> {};

TEST_P(IniFileTest, ReadsWhatTheFileSays) {
    const IniCase& c = GetParam();
    const IniFile file = IniFile::parse(c.bytes);
    for (const Found& f : c.found) {
        SCOPED_TRACE(std::string(f.section) + "/" + f.name);
        const IniFile::Entry* entry = file.find(f.section, f.name);
        if (!f.value) {
            EXPECT_EQ(entry, nullptr) << entry->value;
            continue;
        }
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->value, f.value);
        EXPECT_EQ(entry->line, f.line);
    }
    std::vector<std::pair<Kind, int>> problems;
    for (const IniFile::Problem& problem : file.problems) problems.emplace_back(problem.kind, problem.line);
    std::vector<std::pair<Kind, int>> expected;
    for (const Trouble& t : c.problems) expected.emplace_back(t.kind, t.line);
    EXPECT_EQ(problems, expected);
    EXPECT_EQ(file.encoding, c.encoding);
    EXPECT_EQ(file.byteOrderMark, c.byteOrderMark);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, IniFileTest,
    ::testing::Values(
        IniCase{"Utf8", "[database]\npath=/srv/Eczane Ş.fdb\n", {{"database", "path", "/srv/Eczane Ş.fdb", 2}}},
        IniCase{"Utf8WithByteOrderMark",
                "\xEF\xBB\xBF[database]\npath=/srv/Eczane Ş.fdb\n",
                {{"database", "path", "/srv/Eczane Ş.fdb", 2}},
                {},
                Encoding::Utf8,
                true},
        // Not well-formed UTF-8: an ANSI file of a Turkish Windows, 0xDE
        // being "Ş"; what comes out is UTF-8.
        IniCase{"Windows1254",
                "[database]\npath=/srv/Eczane \xDE\xFE\xDD\xFD.fdb\n",
                {{"database", "path", "/srv/Eczane Şşİı.fdb", 2}},
                {},
                Encoding::Windows1254},
        IniCase{"Utf16LittleEndianWithMark",
                utf16(kUtf16Text, false, true),
                {{"database", "path", nullptr, 0}},
                {{Kind::Utf16, 0}},
                Encoding::Utf16},
        IniCase{"Utf16BigEndianWithMark",
                utf16(kUtf16Text, true, true),
                {{"database", "path", nullptr, 0}},
                {{Kind::Utf16, 0}},
                Encoding::Utf16},
        IniCase{"Utf16LittleEndianWithoutMark",
                utf16(kUtf16Text, false, false),
                {{"database", "path", nullptr, 0}},
                {{Kind::Utf16, 0}},
                Encoding::Utf16},
        IniCase{"Utf16BigEndianWithoutMark",
                utf16(kUtf16Text, true, false),
                {{"database", "path", nullptr, 0}},
                {{Kind::Utf16, 0}},
                Encoding::Utf16},
        IniCase{"LineEnds",
                "[database]\r\npath=/srv/a.fdb\r\nclient_library=libfbclient.so.2\n[list]\rdate_order=DMY",
                {{"database", "path", "/srv/a.fdb", 2},
                 {"database", "client_library", "libfbclient.so.2", 3},
                 {"list", "date_order", "DMY", 5}}},
        IniCase{"CommentsOnlyAtTheStartOfALine",
                "; a comment\n  # another\n\t;path=/srv/commented.fdb\n#[list]\n[database]\n"
                "path=/srv/a;b.fdb ; not a comment\nclient_library=lib#2.so # nor this\n",
                {{"database", "path", "/srv/a;b.fdb ; not a comment", 6},
                 {"database", "client_library", "lib#2.so # nor this", 7},
                 {"list", "date_order", nullptr, 0}}},
        IniCase{"UnquotedValuesAreLiteral",
                "[database]\npath=C:\\KOVRANT\\DATABASE\\ECZANE.FDB\nclient_library=\\t\\n\\x41\\101\\\\x\n"
                "[list]\ndate_order=/srv/a, b.fdb\n",
                {{"database", "path", "C:\\KOVRANT\\DATABASE\\ECZANE.FDB", 2},
                 {"database", "client_library", "\\t\\n\\x41\\101\\\\x", 3},
                 {"list", "date_order", "/srv/a, b.fdb", 5}}},
        IniCase{"NamesAndValuesAreTrimmedOfSpacesAndTabs",
                "  [ database ]  \n \t path \t= \t /srv/Eczane Ş.fdb \t \nclient_library=\n",
                {{"database", "path", "/srv/Eczane Ş.fdb", 2}, {"database", "client_library", "", 3}}},
        IniCase{"QuotesOnlyInsideAValueAreLiteral",
                "[database]\npath=/srv/\"a\".fdb\nclient_library=a\"\n",
                {{"database", "path", "/srv/\"a\".fdb", 2}, {"database", "client_library", "a\"", 3}}},
        // The escapes of the INI files that Qt writes: a file quoted the way
        // the settings were documented reads as it always did.
        IniCase{"AQuotedValueHasQtsEscapes",
                "[e]\n"
                "path=\"server/3050:C:\\\\KOVRANT\\\\DATABASE\\\\ECZANE.FDB\"\n"
                "controls=\"\\a\\b\\f\\n\\r\\t\\v\"\n"
                "marks=\"\\\"\\'\\?\\\\\"\n"
                "hex=\"\\x41\\x15f\\x15E-\\xz\"\n"
                "octal=\"\\101\\7\\0618\"\n"
                "pair=\"\\xD83D\\xDE00\"\n"
                "lone=\"\\xD83D-\\xDE00\"\n"
                "other=\"a\\zb\\şc\"\n"
                "kept=\" a;b, c # d \"\n"
                "empty=\"\"\n",
                {{"e", "path", "server/3050:C:\\KOVRANT\\DATABASE\\ECZANE.FDB", 2},
                 {"e", "controls", "\a\b\f\n\r\t\v", 3},
                 {"e", "marks", "\"'?\\", 4},
                 {"e", "hex", "AşŞ-z", 5},
                 {"e", "octal", "A\a18", 6},
                 {"e", "pair", "😀", 7},
                 {"e", "lone", "\xEF\xBF\xBD-\xEF\xBF\xBD", 8},
                 {"e", "other", "abc", 9},
                 {"e", "kept", " a;b, c # d ", 10},
                 {"e", "empty", "", 11}},
                {{Kind::UnknownEscape, 9}}},
        // Read as Qt reads it, and a problem: the path of the old fault.
        IniCase{"ABackslashInQuotesThatStartsNoEscape",
                "[database]\npath=\"C:\\KOVRANT\\DATABASE\"\n",
                {{"database", "path", "C:OVRANTATABASE", 2}},
                {{Kind::UnknownEscape, 2}}},
        IniCase{"AQuoteThatDoesNotCloseAtTheEnd",
                "[database]\npath=\"/srv/a.fdb\nclient_library=\"lib\" ; note\n[list]\ndate_order=\"DMY\\\"\n"
                "[x]\na=\"b\",\"c\"\nb=\"\n",
                {{"database", "path", nullptr, 0},
                 {"database", "client_library", nullptr, 0},
                 {"list", "date_order", nullptr, 0},
                 {"x", "a", nullptr, 0},
                 {"x", "b", nullptr, 0}},
                {{Kind::QuoteNotClosed, 2},
                 {Kind::QuoteNotClosed, 3},
                 {Kind::QuoteNotClosed, 5},
                 {Kind::QuoteNotClosed, 7},
                 {Kind::QuoteNotClosed, 8}}},
        IniCase{"TheLastOfANameSetTwiceCounts",
                "[database]\npath=/srv/a.fdb\n[list]\ndate_order=DMY\n[database]\npath=/srv/b.fdb\n"
                "client_library=a.so\nclient_library=\n",
                {{"database", "path", "/srv/b.fdb", 6},
                 {"list", "date_order", "DMY", 4},
                 {"database", "client_library", "", 8}}},
        IniCase{"NamesAreExact",
                "[Database]\nPath=/srv/a.fdb\n[database]\npath =/srv/b.fdb\n",
                {{"Database", "Path", "/srv/a.fdb", 2},
                 {"database", "path", "/srv/b.fdb", 4},
                 {"database", "Path", nullptr, 0},
                 {"DATABASE", "path", nullptr, 0}}},
        IniCase{"NamesBeforeTheFirstSection",
                "path=/srv/a.fdb\n[database]\n",
                {{"", "path", "/srv/a.fdb", 1}, {"database", "path", nullptr, 0}}},
        // A section line that is not understood sets nothing up to the next
        // section line: its names would go to a section not meant.
        IniCase{"LinesNotUnderstood",
                "[list]\ndate_order=DMY\nBu bir satır\n[database\n[]\n= /srv/a.fdb\n"
                "[database] ; note\npath=/srv/a.fdb\n[database]\nclient_library=a.so\n",
                {{"list", "date_order", "DMY", 2},
                 {"database", "path", nullptr, 0},
                 {"list", "path", nullptr, 0},
                 {"database", "client_library", "a.so", 10}},
                {{Kind::NotUnderstood, 3},
                 {Kind::NotUnderstood, 4},
                 {Kind::NotUnderstood, 5},
                 {Kind::NotUnderstood, 6},
                 {Kind::NotUnderstood, 7}}},
        IniCase{"Empty", "", {{"database", "path", nullptr, 0}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(IniFileRead, ReadsTheFileOrTellsItCannot) {
    test::TempDir dir;
    const std::string path = dir.file("a.ini");
    std::ofstream(path, std::ios::binary) << "[database]\r\npath=C:\\KOVRANT\\ECZANE.FDB\r\n";
    const std::optional<IniFile> file = IniFile::read(path);
    ASSERT_TRUE(file);
    EXPECT_EQ(file->value("database", "path"), "C:\\KOVRANT\\ECZANE.FDB");
    EXPECT_EQ(file->value("database", "client_library"), "");
    EXPECT_FALSE(IniFile::read(dir.file("none.ini")));
}

} // namespace
} // namespace tesvira
