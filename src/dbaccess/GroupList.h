#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tesvira {

// One stock group of the group list: what the chooser shows and what new
// cards take. The list's other columns are fetched and never read.
struct StockGroup {
    std::int32_t key = 0;  // KAYNO
    std::string name;      // ADI, Windows-1254
};

// The stock groups in the list's order (by name), held in memory, with a
// current row. New cards take their group key from the current row.
class GroupList {
public:
    bool isOpen() const noexcept { return open_; }
    bool isEmpty() const noexcept { return rows_.empty(); }
    const std::vector<StockGroup>& rows() const noexcept { return rows_; }

    // Index of the current row; -1 when the list is closed or empty.
    int currentIndex() const noexcept { return rows_.empty() ? -1 : current_; }
    // KAYNO of the current row; 0 when the list is closed or empty.
    std::int32_t currentKey() const noexcept { return rows_.empty() ? 0 : rows_[static_cast<std::size_t>(current_)].key; }
    // Makes the row with this KAYNO current; false (current row unchanged) when none has it.
    bool locate(std::int32_t key) noexcept;
    // Makes the row at this index current; false when it is out of range.
    bool moveTo(int index) noexcept;

    void assign(std::vector<StockGroup> rows);  // opens the list with its first row current
    void clear() noexcept;                       // closes the list

private:
    std::vector<StockGroup> rows_;
    int current_ = 0;
    bool open_ = false;
};

} // namespace tesvira
