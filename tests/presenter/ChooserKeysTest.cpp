// The group chooser's key rules, whatever toolkit draws the chooser: what
// each key does with the list open and closed.
#include "presenter/ChooserKeys.h"

#include <gtest/gtest.h>

namespace tesvira {
namespace {

using Action = ChooserKeyStep::Action;

struct KeyCase {
    const char* name;
    ChooserKey key;
    ChooserKeyStep closed; // the list closed
    ChooserKeyStep open;   // the list open
};

TEST(ChooserKeysTest, EachKeyWithTheListClosedAndOpen) {
    const ChooserKeyStep ignored{};
    const KeyCase cases[] = {
        // Up and Down move the choice with the list closed, the highlight with it open.
        {"Up", ChooserKey::Up, {Action::ChooseNeighbour, -1}, {Action::MoveHighlight, -1}},
        {"Down", ChooserKey::Down, {Action::ChooseNeighbour, 1}, {Action::MoveHighlight, 1}},
        // A page is the rows the list shows, less one; only in the open list.
        {"PageUp", ChooserKey::PageUp, ignored, {Action::MoveHighlight, -7}},
        {"PageDown", ChooserKey::PageDown, ignored, {Action::MoveHighlight, 7}},
        {"Home", ChooserKey::Home, ignored, {Action::HighlightRow, 0, 0}},
        {"End", ChooserKey::End, ignored, {Action::HighlightRow, 0, -1}},
        {"Right opens", ChooserKey::Right, {Action::OpenList}, {Action::OpenList}},
        {"Enter chooses in the open list", ChooserKey::Enter, ignored, {Action::ChooseHighlighted}},
        {"Escape closes the open list", ChooserKey::Escape, ignored, {Action::CloseList}},
        {"Delete clears", ChooserKey::Delete, {Action::Clear}, {Action::Clear}},
        {"Backspace", ChooserKey::Backspace, {Action::Backspace}, {Action::Backspace}},
        // Tab reaches the rules only through the open list.
        {"Tab", ChooserKey::Tab, ignored, {Action::CloseAndFocusNext}},
        {"Shift+Tab", ChooserKey::Backtab, ignored, {Action::CloseAndFocusPrevious}},
        {"Ctrl+R reloads", ChooserKey::Reload, {Action::Reload}, {Action::Reload}},
        {"text is typed", ChooserKey::Text, {Action::Type}, {Action::Type}},
        {"other keys are left to others", ChooserKey::Other, ignored, ignored},
    };
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(chooserKeyStep(c.key, false), c.closed);
        EXPECT_EQ(chooserKeyStep(c.key, true), c.open);
    }
}

// Ctrl or Alt alone make a shortcut; both together may be AltGr, which types.
TEST(ChooserKeysTest, OnlyNeitherOrBothOfCtrlAndAltType) {
    EXPECT_TRUE(typesText(false, false));
    EXPECT_TRUE(typesText(true, true));
    EXPECT_FALSE(typesText(true, false));
    EXPECT_FALSE(typesText(false, true));
}

} // namespace
} // namespace tesvira
