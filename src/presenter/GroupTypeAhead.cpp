/*
 * Finds stock groups by typed prefix and keeps the choice, the typed text and the highlight in
 * step. Changes of the choice go through choose(), which also moves the highlight; its callers
 * decide beforehand whether the typed text is dropped, kept or changed. groups_, names_ and
 * upperNames_ run parallel, one entry per row, and setGroups rebuilds them together.
 */
#include "presenter/GroupTypeAhead.h"

#include "app/TurkishCase.h"
#include "dbaccess/Cp1254.h"
#include "presenter/Utf16.h"

#include <algorithm>

namespace tesvira {

void GroupTypeAhead::setGroups(std::vector<StockGroup> groups) {
    // Read before groups_ is replaced, since value() looks the chosen row up in it.
    const std::optional<std::int32_t> key = value();
    groups_ = std::move(groups);
    names_.clear();
    upperNames_.clear();
    for (const StockGroup& group : groups_) {
        const std::string name = utf8FromCp1254(group.name);
        names_.push_back(utf16FromUtf8(name));
        upperNames_.push_back(turkishUpper(utf8FromUtf16(names_.back())));
    }
    typed_.clear();
    chosen_ = -1;
    highlighted_ = rowCount() > 0 ? 0 : -1;
    rowAtOpen_ = -1;
    // A key no longer present gives -1, and choose() then leaves the highlight on the first row,
    // set above.
    choose(key ? rowOfKey(*key) : -1);
}

std::optional<std::int32_t> GroupTypeAhead::keyAt(int row) const noexcept {
    if (row < 0 || row >= rowCount()) return std::nullopt;
    return groups_[static_cast<std::size_t>(row)].key;
}

int GroupTypeAhead::rowOfKey(std::int32_t key) const noexcept {
    for (int row = 0; row < rowCount(); ++row) {
        if (groups_[static_cast<std::size_t>(row)].key == key) return row;
    }
    return -1;
}

std::u16string GroupTypeAhead::text() const {
    return chosen_ >= 0 ? names_[static_cast<std::size_t>(chosen_)] : std::u16string();
}

GroupTypeAhead::Range GroupTypeAhead::untypedPart() const {
    const int length = static_cast<int>(text().size());
    // Two characters typed of a five-character name give {2, 3}; the min keeps the length from
    // going below 0.
    const int start = std::min(static_cast<int>(typed_.size()), length);
    return {start, length - start};
}

bool GroupTypeAhead::setValue(std::optional<std::int32_t> key) {
    typed_.clear();
    return choose(key ? rowOfKey(*key) : -1);
}

void GroupTypeAhead::clear() {
    typed_.clear();
    choose(-1);
}

void GroupTypeAhead::forgetTyped() { typed_.clear(); }

bool GroupTypeAhead::type(char16_t c) {
    const std::u16string longer = typed_ + c;
    // The search comes before typed_ is changed, so a refused character leaves both text and
    // choice as they were.
    const int row = firstRowStartingWith(longer);
    if (row < 0) return false;
    typed_ = longer;
    return choose(row);
}

bool GroupTypeAhead::backspace() {
    if (typed_.empty()) return false;
    typed_.pop_back();
    const int row = typed_.empty() ? -1 : firstRowStartingWith(typed_);
    return row >= 0 && choose(row);
}

bool GroupTypeAhead::chooseNeighbour(int step) {
    // With no choice, a step down gives row 0 and a step up -1, which the check below refuses.
    const int row = chosen_ < 0 ? (step > 0 ? 0 : -1) : chosen_ + step;
    if (row < 0 || row >= rowCount()) return false;
    return chooseRow(row);
}

bool GroupTypeAhead::chooseRow(int row) {
    if (row < 0 || row >= rowCount()) return false;
    typed_.clear();
    return choose(row);
}

bool GroupTypeAhead::highlight(int row) {
    if (row < 0 || row >= rowCount()) return false;
    highlighted_ = row;
    return true;
}

bool GroupTypeAhead::moveHighlight(int step) {
    if (rowCount() == 0) return false;
    // From row 3 a step of -7 would give -4 and is held at 0.
    return highlight(highlighted_ < 0 ? 0 : std::clamp(highlighted_ + step, 0, rowCount() - 1));
}

bool GroupTypeAhead::listOpened() {
    if (rowCount() == 0) return false;
    rowAtOpen_ = chosen_ >= 0 ? chosen_ : std::max(highlighted_, 0);
    return highlight(rowAtOpen_);
}

// With no choice and no opening since setGroups, rowAtOpen_ is -1 and nothing moves.
bool GroupTypeAhead::listClosed() { return highlight(chosen_ >= 0 ? chosen_ : rowAtOpen_); }

int GroupTypeAhead::firstRowStartingWith(const std::u16string& prefix) const {
    const std::string upper = turkishUpper(utf8FromUtf16(prefix));
    for (int row = 0; row < rowCount(); ++row) {
        if (upperNames_[static_cast<std::size_t>(row)].starts_with(upper)) return row;
    }
    return -1;
}

bool GroupTypeAhead::choose(int row) {
    if (row < 0 || row >= rowCount()) {
        chosen_ = -1;
        return false;
    }
    chosen_ = row;
    highlighted_ = row;
    return true;
}

} // namespace tesvira
