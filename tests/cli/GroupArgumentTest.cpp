// --group in the process itself: which of the groups read the argument
// names, and the listing that a refusal prints. CommandLineTest runs one
// refusal through the program itself.
#include "cli/GroupArgument.h"
#include "dbaccess/Cp1254.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tesvira {
namespace {

// The groups as the database gives them: Windows-1254, trailing blanks kept.
std::vector<StockGroup> storedGroups() {
    return {{1, cp1254FromUtf8("KAMU İLAÇ GRUBU   ")},
            {2, "MAMA"},
            {3, cp1254FromUtf8("ÇOCUK ŞURUPLARI")},
            {7, cp1254FromUtf8("İlaç")},
            {8, cp1254FromUtf8("İLAÇ")}};
}

std::string describe(const GroupMatch& match) {
    if (const std::int32_t* key = std::get_if<std::int32_t>(&match)) return "key " + std::to_string(*key);
    return std::holds_alternative<GroupAmbiguous>(match) ? "ambiguous" : "not found";
}

TEST(GroupArgument, NamesTheGroupOfNewCards) {
    struct {
        const char* name;
        std::string argument;
        std::string found;
    } const cases[] = {
        {"Key", "2", "key 2"},
        {"TurkishLowerCaseName", "kamu ilaç grubu", "key 1"},
        {"NameAsStored", "KAMU İLAÇ GRUBU", "key 1"},
        {"MixedCase", "çocuk Şurupları", "key 3"},
        {"DotlessIIsAnotherLetter", "kamu ılaç grubu", "not found"},
        {"PartOfAName", "KAMU", "not found"},
        {"UnknownKey", "99", "not found"},
        {"KeyBeyondAnInteger", "99999999999", "not found"},
        {"Empty", "", "not found"},
        // "İlaç" and "İLAÇ" are one name under Turkish case rules: the
        // command line never guesses.
        {"TwoGroupsOfThatName", "ilaç", "ambiguous"},
    };
    const std::vector<StockGroup> groups = storedGroups();
    for (const auto& c : cases) {
        EXPECT_EQ(describe(findGroup(groups, c.argument)), c.found) << c.name;
    }
}

// What a refusal lists: one "KEY<TAB>NAME" line per group, in the order read,
// the names in UTF-8 without their trailing blanks.
TEST(GroupArgument, ListingHasOneLinePerGroupInTheOrderRead) {
    EXPECT_EQ(groupListing(storedGroups()), "1\tKAMU İLAÇ GRUBU\n2\tMAMA\n3\tÇOCUK ŞURUPLARI\n7\tİlaç\n8\tİLAÇ\n");
    EXPECT_EQ(groupListing({}), "");
}

} // namespace
} // namespace tesvira
