// The group chooser's model on its own, without widgets: the typing rules,
// the neighbours, the highlight in the open list and new groups.
#include "dbaccess/StockGroup.h"
#include "presenter/GroupTypeAhead.h"
#include "presenter/Utf16.h"

#include "support/SampleGroups.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace tesvira {
namespace {

using Key = std::optional<std::int32_t>;
using test::group;
using test::sampleGroups;

GroupTypeAhead sampleModel(Key start) {
    GroupTypeAhead model;
    model.setGroups(sampleGroups());
    model.setValue(start);
    return model;
}

std::string utf8(const std::u16string& text) { return utf8FromUtf16(text); }

// The key the highlight stands on.
Key highlighted(const GroupTypeAhead& model) { return model.keyAt(model.highlightedRow()); }

std::string untyped(const GroupTypeAhead& model) {
    const GroupTypeAhead::Range part = model.untypedPart();
    return utf8(model.text().substr(static_cast<std::size_t>(part.start), static_cast<std::size_t>(part.length)));
}

// With the list closed: Up and Down choose a neighbour, Delete clears.
enum class Move { Up, Down, Delete };

// A step is a move or a typed text; "\b" in a text is Backspace.
struct Step {
    Step(Move m) : move(m) {}
    Step(const char* utf8Text) : text(utf16FromUtf8(utf8Text)) {}
    std::optional<Move> move;
    std::u16string text;
};

void run(GroupTypeAhead& model, const std::vector<Step>& steps) {
    for (const Step& step : steps) {
        if (step.move == Move::Up)
            model.chooseNeighbour(-1);
        else if (step.move == Move::Down)
            model.chooseNeighbour(1);
        else if (step.move == Move::Delete)
            model.clear();
        for (const char16_t c : step.text) {
            if (c == u'\b')
                model.backspace();
            else
                model.type(c);
        }
    }
}

struct TypingCase {
    const char* name;
    Key start;
    std::vector<Step> steps;
    Key value;
    const char* text;
    const char* typed;
    const char* untyped; // the part of the name selected for display
    Key highlighted;
};

TEST(GroupTypeAheadTest, TypingAndNeighbours) {
    const TypingCase cases[] = {
        // Turkish case rules: the typed text and the names both upper-cased.
        {"i finds İLAÇ, not IŞIK", 10, {"i"}, 40, "İLAÇ", "i", "LAÇ", 40},
        {"İ finds İLAÇ", 10, {"İ"}, 40, "İLAÇ", "İ", "LAÇ", 40},
        {"ı finds IŞIK", 10, {"ı"}, 30, "IŞIK", "ı", "ŞIK", 30},
        {"I finds IŞIK", 10, {"I"}, 30, "IŞIK", "I", "ŞIK", 30},
        {"ıl is not İl: the l is dropped", 10, {"ıl"}, 30, "IŞIK", "ı", "ŞIK", 30},
        {"ş finds ŞURUP", 10, {"ş"}, 60, "ŞURUP", "ş", "URUP", 60},
        {"iN finds İNHALER", 10, {"iN"}, 50, "İNHALER", "iN", "HALER", 50},
        {"vİt finds the mixed-case Vitamin", 10, {"vİt"}, 70, "Vitamin", "vİt", "amin", 70},

        // The first name with the typed text wins; what no name continues is dropped.
        {"the first name with the prefix wins", 30, {"al"}, 10, "ALFA", "al", "FA", 10},
        {"a longer prefix moves on", 10, {"alt"}, 20, "ALTIN", "alt", "IN", 20},
        {"a character no name continues with is dropped", 10, {"alxt"}, 20, "ALTIN", "alt", "IN", 20},
        {"no match keeps the choice", 20, {"x"}, 20, "ALTIN", "", "ALTIN", 20},
        {"no match with no choice chooses nothing", std::nullopt, {"x"}, std::nullopt, "", "", "", 10},

        // Backspace.
        {"Backspace shortens and searches again", 10, {"alt\b"}, 10, "ALFA", "al", "FA", 10},
        {"Backspace to nothing keeps the choice", 10, {"i\b"}, 40, "İLAÇ", "", "İLAÇ", 40},
        {"Backspace with nothing typed changes nothing", 20, {"\b"}, 20, "ALTIN", "", "ALTIN", 20},

        // Neighbours with the list closed: no wrap; with no choice the chooser
        // stands before the first group.
        {"Down chooses the next group", 20, {Move::Down}, 30, "IŞIK", "", "IŞIK", 30},
        {"Up chooses the previous group", 20, {Move::Up}, 10, "ALFA", "", "ALFA", 10},
        {"Up on the first group stays", 10, {Move::Up}, 10, "ALFA", "", "ALFA", 10},
        {"Down on the last group stays", 70, {Move::Down}, 70, "Vitamin", "", "Vitamin", 70},
        {"Down with no choice chooses the first group", std::nullopt, {Move::Down}, 10, "ALFA", "", "ALFA", 10},
        {"Up with no choice chooses nothing", std::nullopt, {Move::Up}, std::nullopt, "", "", "", 10},
        {"a neighbour forgets the typed text", 10, {"al", Move::Down}, 20, "ALTIN", "", "ALTIN", 20},
        {"typing after a neighbour starts afresh", 10, {Move::Down, "i"}, 40, "İLAÇ", "i", "LAÇ", 40},

        // Delete: no choice, nothing typed; the highlight stays.
        {"Delete clears the choice and the typed text", 10, {"i", Move::Delete}, std::nullopt, "", "", "", 40},
    };

    for (const TypingCase& c : cases) {
        SCOPED_TRACE(c.name);
        GroupTypeAhead model = sampleModel(c.start);

        run(model, c.steps);

        EXPECT_EQ(model.value(), c.value);
        EXPECT_EQ(utf8(model.text()), c.text);
        EXPECT_EQ(utf8(model.typed()), c.typed);
        EXPECT_EQ(untyped(model), c.untyped);
        EXPECT_EQ(highlighted(model), c.highlighted);
    }
}

// What each call reports: true when it put the highlight on a row.
TEST(GroupTypeAheadTest, CallsReportWhetherTheyChoseARow) {
    GroupTypeAhead model = sampleModel(std::nullopt);
    EXPECT_FALSE(model.chooseNeighbour(-1));
    EXPECT_TRUE(model.type(u'a'));
    EXPECT_TRUE(model.type(u'l')); // ALFA again
    EXPECT_FALSE(model.type(u'x'));
    EXPECT_TRUE(model.backspace());  // "a": ALFA
    EXPECT_FALSE(model.backspace()); // nothing typed is left
    EXPECT_FALSE(model.backspace());
    EXPECT_FALSE(model.chooseNeighbour(-1));
    EXPECT_TRUE(model.chooseNeighbour(1));
    EXPECT_FALSE(model.chooseRow(7));
    EXPECT_FALSE(model.chooseRow(-1));
    EXPECT_EQ(model.value(), Key(20));
    EXPECT_TRUE(model.setValue(70));
    EXPECT_FALSE(model.setValue(99));
    EXPECT_EQ(model.value(), std::nullopt);
}

// In the open list moving moves only the highlight; closing puts it back on
// the chosen group, or with no choice on the row the list opened on.
TEST(GroupTypeAheadTest, TheOpenListMovesOnlyTheHighlight) {
    GroupTypeAhead model = sampleModel(20);
    EXPECT_TRUE(model.listOpened());
    EXPECT_EQ(highlighted(model), Key(20));
    model.moveHighlight(2);
    EXPECT_EQ(highlighted(model), Key(40));
    model.moveHighlight(-10);
    EXPECT_EQ(highlighted(model), Key(10));
    model.moveHighlight(100);
    EXPECT_EQ(highlighted(model), Key(70));
    EXPECT_FALSE(model.highlight(7));
    EXPECT_FALSE(model.highlight(-1));
    EXPECT_EQ(highlighted(model), Key(70));
    EXPECT_EQ(model.value(), Key(20));
    EXPECT_TRUE(model.listClosed());
    EXPECT_EQ(highlighted(model), Key(20));

    // The view closes the list before it chooses the row that was highlighted.
    model.type(u'a');
    model.listOpened();
    model.moveHighlight(3);
    const int row = model.highlightedRow();
    model.listClosed();
    EXPECT_TRUE(model.chooseRow(row));
    EXPECT_EQ(model.value(), Key(40));
    EXPECT_EQ(highlighted(model), Key(40));
    EXPECT_EQ(utf8(model.typed()), "");

    // With no choice the list opens where the highlight was left and closes
    // back there.
    model.clear();
    model.listOpened();
    model.moveHighlight(2);
    EXPECT_EQ(model.value(), std::nullopt);
    model.listClosed();
    EXPECT_EQ(highlighted(model), Key(40));
}

struct NewGroupsCase {
    const char* name;
    std::vector<StockGroup> groups;
    Key value;
    const char* text;
    int highlightedRow;
};

// New groups find the choice again by its key, wherever it stands now; the
// typed text is forgotten either way.
TEST(GroupTypeAheadTest, NewGroupsKeepOrLoseTheChoice) {
    std::vector<StockGroup> withNewFirst = sampleGroups();
    withNewFirst.insert(withNewFirst.begin(), group(5, "AÇIK"));
    std::vector<StockGroup> withoutAltin = sampleGroups();
    withoutAltin.erase(withoutAltin.begin() + 1);

    const NewGroupsCase cases[] = {
        {"the chosen group a row further down", withNewFirst, 20, "ALTIN", 2},
        {"the chosen group gone", withoutAltin, std::nullopt, "", 0},
        {"no groups", {}, std::nullopt, "", -1},
    };
    for (const NewGroupsCase& c : cases) {
        SCOPED_TRACE(c.name);
        GroupTypeAhead model = sampleModel(std::nullopt);
        run(model, {"alt"});
        ASSERT_EQ(model.value(), Key(20));

        model.setGroups(c.groups);

        EXPECT_EQ(model.rowCount(), static_cast<int>(c.groups.size()));
        EXPECT_EQ(model.value(), c.value);
        EXPECT_EQ(utf8(model.text()), c.text);
        EXPECT_EQ(utf8(model.typed()), "");
        EXPECT_EQ(model.highlightedRow(), c.highlightedRow);
    }
}

TEST(GroupTypeAheadTest, NamesAreDecodedAndKeysFound) {
    GroupTypeAhead model = sampleModel(std::nullopt);
    std::vector<std::string> names;
    for (const std::u16string& name : model.names()) names.push_back(utf8(name));
    EXPECT_EQ(names, (std::vector<std::string>{"ALFA", "ALTIN", "IŞIK", "İLAÇ", "İNHALER", "ŞURUP", "Vitamin"}));
    EXPECT_EQ(model.rowOfKey(40), 3);
    EXPECT_EQ(model.rowOfKey(99), -1);
    EXPECT_EQ(model.keyAt(6), Key(70));
    EXPECT_EQ(model.keyAt(7), std::nullopt);
    EXPECT_EQ(model.highlightedRow(), 0);

    model.setValue(40);
    EXPECT_EQ(utf8(model.text()), "İLAÇ");
    EXPECT_EQ(model.chosenRow(), 3);
    model.setValue(99);
    EXPECT_EQ(model.value(), std::nullopt);
    EXPECT_EQ(utf8(model.text()), "");
    EXPECT_EQ(model.highlightedRow(), 3);
}

TEST(GroupTypeAheadTest, AnEmptyListChoosesNothing) {
    GroupTypeAhead model;
    model.setGroups({});
    EXPECT_FALSE(model.setValue(0));
    EXPECT_FALSE(model.type(u'a'));
    EXPECT_FALSE(model.backspace());
    EXPECT_FALSE(model.chooseNeighbour(1));
    EXPECT_FALSE(model.chooseRow(0));
    EXPECT_FALSE(model.listOpened());
    EXPECT_FALSE(model.moveHighlight(1));
    EXPECT_FALSE(model.highlight(0));
    EXPECT_FALSE(model.listClosed());

    EXPECT_EQ(model.value(), std::nullopt);
    EXPECT_EQ(utf8(model.text()), "");
    EXPECT_EQ(utf8(model.typed()), "");
    EXPECT_EQ(model.untypedPart(), GroupTypeAhead::Range{});
    EXPECT_EQ(model.highlightedRow(), -1);
}

} // namespace
} // namespace tesvira
