#pragma once

#include "dbaccess/StockGroup.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tesvira {

// What a group chooser (the window's: ui/GroupChooser.h) knows, without its
// widgets or toolkit: the
// groups in the list's order with their names decoded from Windows-1254, the
// choice (a group's key, or none), the text typed since the last other
// choice, and the row the list's highlight stands on. Rows are positions in
// the list; a row outside it stands for none.
//
// The calls that can put the highlight on a row return whether they did (for
// the view to bring that row into view); whether the choice changed is seen
// from value().
class GroupTypeAhead {
public:
    // The part of the shown name that is selected: [start, start + length).
    struct Range {
        int start = 0;
        int length = 0;
        friend bool operator==(const Range&, const Range&) = default;
    };

    // Holds these groups and forgets the typed text. The choice stays when
    // its key is among them, otherwise there is none; the highlight goes to
    // the chosen group, or to the first.
    void setGroups(std::vector<StockGroup> groups);

    int rowCount() const noexcept { return static_cast<int>(groups_.size()); }
    // The names as shown, in the list's order.
    const std::vector<std::u16string>& names() const noexcept { return names_; }
    std::optional<std::int32_t> keyAt(int row) const noexcept;
    // The first row holding this key; -1 when none does.
    int rowOfKey(std::int32_t key) const noexcept;

    // The chosen group's key; nothing when none is chosen.
    std::optional<std::int32_t> value() const noexcept { return keyAt(chosen_); }
    int chosenRow() const noexcept { return chosen_; }
    // The chosen group's name; empty when none is chosen.
    std::u16string text() const;
    const std::u16string& typed() const noexcept { return typed_; }
    // The part of the name not typed: all of it when nothing was typed.
    Range untypedPart() const;
    int highlightedRow() const noexcept { return highlighted_; }

    // Chooses the group with this key, or none for a key no group has.
    bool setValue(std::optional<std::int32_t> key);
    // No choice, nothing typed.
    void clear();
    // Forgets the typed text, keeping the choice (the focus came or went).
    void forgetTyped();

    // Extends the typed text by this character when some name begins with
    // the longer text (both in Turkish upper case); the first such name
    // becomes the choice. A character no name continues with is dropped:
    // false.
    bool type(char16_t c);
    // Shortens the typed text and chooses the first name beginning with what
    // is left; with nothing left the choice stays (false).
    bool backspace();
    // Up (-1) or Down (+1) with the list closed: the neighbouring group
    // becomes the choice, the typed text forgotten. With no choice the
    // chooser stands before the first group: Down chooses it, Up nothing.
    // The ends do not wrap.
    bool chooseNeighbour(int step);
    // The group at this row becomes the choice, the typed text forgotten.
    bool chooseRow(int row);

    // Moves the highlight to this row; a row outside the list moves nothing.
    bool highlight(int row);
    // Moves the highlight by this many rows, stopping at the ends.
    bool moveHighlight(int step);
    // The list opened: the highlight goes to the chosen group, or stays
    // (on the first row when it was nowhere).
    bool listOpened();
    // However the list closed, the highlight goes back to the chosen group,
    // so the list opens there next time; with no choice, to the row the list
    // opened on.
    bool listClosed();

private:
    int firstRowStartingWith(const std::u16string& prefix) const;
    // Makes the group at this row the choice (outside the list: none), the
    // highlight on it; true when it was a group.
    bool choose(int row);

    std::vector<StockGroup> groups_;
    std::vector<std::u16string> names_;   // ADI decoded, in the list's order
    std::vector<std::string> upperNames_; // the same in Turkish upper case (UTF-8), for the search
    std::u16string typed_;
    int chosen_ = -1;
    int highlighted_ = -1;
    int rowAtOpen_ = -1; // the highlighted row when the list opened
};

} // namespace tesvira
