/*
 * Keeps the current index inside the rows whenever there are any, because currentKey() subscripts
 * with it unchecked.
 */
#include "dbaccess/GroupList.h"

namespace tesvira {

bool GroupList::locate(std::int32_t key) noexcept {
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        // Of rows sharing a key, the first wins.
        if (rows_[i].key == key) {
            current_ = static_cast<int>(i);
            return true;
        }
    }
    return false;
}

bool GroupList::moveTo(int index) noexcept {
    if (index < 0 || static_cast<std::size_t>(index) >= rows_.size()) return false;
    current_ = index;
    return true;
}

void GroupList::assign(std::vector<StockGroup> rows) {
    rows_ = std::move(rows);
    // The old index could lie past the end of a shorter list.
    current_ = 0;
    // Set even for zero rows: open and empty are separate states.
    open_ = true;
}

void GroupList::clear() noexcept {
    rows_.clear();
    current_ = 0;
    open_ = false;
}

} // namespace tesvira
