/*
 * A stateless table from a key and the list's open or closed state to one step for the chooser to
 * carry out. Keys that need an open list give Ignore while it is closed, which leaves them to the
 * toolkit.
 */
#include "presenter/ChooserKeys.h"

namespace tesvira {

ChooserKeyStep chooserKeyStep(ChooserKey key, bool listOpen) {
    using Action = ChooserKeyStep::Action;
    const auto onlyOpen = [listOpen](ChooserKeyStep step) { return listOpen ? step : ChooserKeyStep{}; };
    switch (key) {
    case ChooserKey::Reload:
        return {Action::Reload};
    case ChooserKey::Up:
    case ChooserKey::Down: {
        const int step = key == ChooserKey::Down ? 1 : -1;
        return {listOpen ? Action::MoveHighlight : Action::ChooseNeighbour, step};
    }
    case ChooserKey::PageUp:
        // With 8 visible rows the step is 1 - 8 = -7 here and 7 for PageDown.
        return onlyOpen({Action::MoveHighlight, 1 - kChooserVisibleRows});
    case ChooserKey::PageDown:
        return onlyOpen({Action::MoveHighlight, kChooserVisibleRows - 1});
    case ChooserKey::Home:
        return onlyOpen({Action::HighlightRow, 0, 0});
    case ChooserKey::End:
        // The number of rows is not known here, so -1 stands for the last one; step plays no part
        // and stays 0.
        return onlyOpen({Action::HighlightRow, 0, -1});
    case ChooserKey::Right:
        return {Action::OpenList};
    case ChooserKey::Enter:
        return onlyOpen({Action::ChooseHighlighted});
    case ChooserKey::Escape:
        return onlyOpen({Action::CloseList});
    case ChooserKey::Delete:
        return {Action::Clear};
    case ChooserKey::Backspace:
        return {Action::Backspace};
    case ChooserKey::Tab:
        return onlyOpen({Action::CloseAndFocusNext});
    case ChooserKey::Backtab:
        return onlyOpen({Action::CloseAndFocusPrevious});
    case ChooserKey::Text:
        return {Action::Type};
    case ChooserKey::Other:
        break;
    }
    return {};
}

} // namespace tesvira
