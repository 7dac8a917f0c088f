// Named parameters: which ":NAME" in a statement's text becomes a "?" marker,
// and the names and marker order the statement binds its values by.
#include "dbaccess/NamedParameters.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

namespace tesvira {
namespace {

// Feeds one table of statements to parseNamedParameters and checks the result in two ways. Each
// row pairs an SQL text with the marker text, the names and the marker positions it must give. The
// first test compares all three with the row. The second ignores the expected values and checks
// that the parser's own names and positions fit together, so a row added to the table is covered
// by both.
struct ParseCase {
    const char* name;
    std::string sql;
    std::string text; // the text with its markers
    std::vector<std::string> names;
    // One entry per marker, from left to right, so it can be longer than names: the row that uses
    // BARKOD three times and SKOD once has two names and the positions {0, 0, 1, 0}.
    std::vector<std::size_t> positions; // marker -> index into names
};

// A \x escape in a C++ literal swallows every hex digit that follows it. The \xDE bytes in these
// rows are therefore followed by a space or by the end of the literal; a letter from A to F right
// after one would change the byte.
std::vector<ParseCase> parseCases() {
    return {
        // Names
        {"empty text", "", "", {}, {}},
        {"no parameter", "SELECT GEN_ID(SKOD,1) FROM RDB$DATABASE", "SELECT GEN_ID(SKOD,1) FROM RDB$DATABASE", {}, {}},
        {"one name", "WHERE SKOD = :SKOD", "WHERE SKOD = ?", {"SKOD"}, {0}},
        {"names in upper case, ASCII letters only (no dotted I)",
         "A = :skod_i OR B = :Barkod",
         "A = ? OR B = ?",
         {"SKOD_I", "BARKOD"},
         {0, 1}},
        {"a name used again, in any case, is the same parameter",
         "(BARKOD1 = :BARKOD) OR (BARKOD2 = :barkod) AND C = :SKOD AND D = :Barkod",
         "(BARKOD1 = ?) OR (BARKOD2 = ?) AND C = ? AND D = ?",
         {"BARKOD", "SKOD"},
         {0, 0, 1, 0}},
        {"letters, digits, '_' and '$' make a name",
         ":A$1_B, :_X, :$Y, :9",
         "?, ?, ?, ?",
         {"A$1_B", "_X", "$Y", "9"},
         {0, 1, 2, 3}},
        {"a name ends at the first other byte",
         "(:A+:B-:C)||:D\xDE",
         "(?+?-?)||?\xDE",
         {"A", "B", "C", "D"},
         {0, 1, 2, 3}},
        {"markers side by side", ":A:B", "??", {"A", "B"}, {0, 1}},
        {"a colon before no name stays", "a : b :=c :\xDE :", "a : b :=c :\xDE :", {}, {}},
        {"a doubled colon keeps the first, the second opens a name", "X::Y", "X:?", {"Y"}, {0}},
        // Quotes
        {"inside single quotes", "SELECT ':NOT', :A FROM T", "SELECT ':NOT', ? FROM T", {"A"}, {0}},
        {"a doubled single quote stays inside the string", "'it'':S' || :A", "'it'':S' || ?", {"A"}, {0}},
        {"inside a double-quoted identifier",
         "SELECT \":NEITHER\", \"A\"\":C\" FROM T WHERE X = :X",
         "SELECT \":NEITHER\", \"A\"\":C\" FROM T WHERE X = ?",
         {"X"},
         {0}},
        {"a quote of one kind inside the other",
         "'\"' || :A || \"'\" || :B",
         "'\"' || ? || \"'\" || ?",
         {"A", "B"},
         {0, 1}},
        {"an unterminated single quote runs to the end", ":A ':B", "? ':B", {"A"}, {0}},
        {"an unterminated double quote runs to the end", ":A \":B", "? \":B", {"A"}, {0}},
        {"comment marks inside quotes are text", "'--' :A '/*' :B \"*/\"", "'--' ? '/*' ? \"*/\"", {"A", "B"}, {0, 1}},
        // Comments
        {"a line comment ends at its line feed", "-- :C\nWHERE A = :A", "-- :C\nWHERE A = ?", {"A"}, {0}},
        {"a line comment without a line feed runs to the end", "A = :A -- :B", "A = ? -- :B", {"A"}, {0}},
        {"a block comment, also across lines", "/* :X */ :A /* :Y\n :Z */", "/* :X */ ? /* :Y\n :Z */", {"A"}, {0}},
        {"an unterminated block comment runs to the end", ":A /* :B", "? /* :B", {"A"}, {0}},
        {"\"/*/\" does not close its comment", "/*/ :A */ :B", "/*/ :A */ ?", {"B"}, {0}},
        {"quotes inside comments are text", "-- it's\n:A /* \" */ :B", "-- it's\n? /* \" */ ?", {"A", "B"}, {0, 1}},
        {"a lone minus or slash opens no comment", "A - :B / :C * :D", "A - ? / ? * ?", {"B", "C", "D"}, {0, 1, 2}},
    };
}

TEST(NamedParametersTest, MarkersNamesAndPositions) {
    for (const ParseCase& c : parseCases()) {
        // All rows share one test, so a failure can be told apart only by the row's name.
        SCOPED_TRACE(c.name);
        const ParsedSql parsed = parseNamedParameters(c.sql);
        EXPECT_EQ(parsed.text, c.text);
        EXPECT_EQ(parsed.names, c.names);
        EXPECT_EQ(parsed.positions, c.positions);
    }
}

// Every marker in the text has a position, and every name a marker.
TEST(NamedParametersTest, EveryMarkerHasItsNameAndEveryNameAMarker) {
    for (const ParseCase& c : parseCases()) {
        SCOPED_TRACE(c.name);
        const ParsedSql parsed = parseNamedParameters(c.sql);
        // One flag per name, set when a marker points to it. Positions {0, 0, 1, 0} with two names
        // end as {true, true}; a name without a marker would leave a false.
        std::vector<bool> used(parsed.names.size(), false);
        for (const std::size_t index : parsed.positions) {
            // Must be an ASSERT: an index equal to the number of names would make the next line
            // write past the end of used.
            ASSERT_LT(index, parsed.names.size());
            used[index] = true;
        }
        // With no parameters both vectors are empty and compare equal.
        EXPECT_EQ(used, std::vector<bool>(parsed.names.size(), true));
    }
}

} // namespace
} // namespace tesvira
