#pragma once

namespace tesvira {

// The group chooser's keys, whatever toolkit draws it: a chooser maps its
// toolkit's key events to a ChooserKey and carries out the step that
// chooserKeyStep gives (on its GroupTypeAhead, and on its list and focus).
enum class ChooserKey {
    Up,
    Down,
    PageUp,
    PageDown,
    Home,
    End,
    Right,
    Enter, // Return or the keypad's Enter
    Escape,
    Delete,
    Backspace,
    Tab,
    Backtab, // Shift+Tab
    Reload,  // Ctrl+R
    // A key that gives printable text with neither Ctrl nor Alt, or with
    // both (AltGr may arrive as both): the text is typed.
    Text,
    Other, // anything else, Ctrl or Alt with a character included
};

// Rows a page moves in the open list: the rows it shows, less one.
constexpr int kChooserVisibleRows = 8;

struct ChooserKeyStep {
    enum class Action {
        Ignore,            // the key is left to others (the toolkit's default)
        Reload,            // Ctrl+R: the groups anew (GroupChooser::reload)
        ChooseNeighbour,   // the list closed: the neighbour becomes the choice, by `step`
        MoveHighlight,     // the list open: the highlight moves by `step`, stopping at the ends
        HighlightRow,      // the list open: the highlight goes to `row` (-1: the last)
        OpenList,          // the list opens (when it has rows)
        ChooseHighlighted, // the list closes, then its highlighted row is the choice
        CloseList,         // the list closes, the choice as it was
        Clear,             // no choice, nothing typed
        Backspace,         // the typed text shortened (GroupTypeAhead::backspace)
        CloseAndFocusNext, // the list closes and the focus moves on
        CloseAndFocusPrevious,
        Type, // the list opens and each character is typed (GroupTypeAhead::type)
    };
    Action action = Action::Ignore;
    int step = 0;
    int row = 0;
    friend bool operator==(const ChooserKeyStep&, const ChooserKeyStep&) = default;
};

// What the key does, the list open or closed. Tab reaches a chooser's rules
// only through its open list (the toolkit's focus chain takes it first).
ChooserKeyStep chooserKeyStep(ChooserKey key, bool listOpen);

// Whether a key with these modifiers gives text to type: Ctrl or Alt alone
// make a shortcut, not a character.
constexpr bool typesText(bool ctrl, bool alt) noexcept { return ctrl == alt; }

} // namespace tesvira
