/*
 * Cuts a line into its fields by fixed column positions, with short lines giving short or empty
 * fields.
 */
#include "import/StockListRecord.h"

namespace tesvira {

namespace {

// The part of columns [first, first + width) (counted from 1) that line reaches.
std::string_view columns(std::string_view line, std::size_t first, std::size_t width) {
    const std::size_t offset = first - 1;
    // substr throws when the offset lies past the end; a width that runs past it is merely
    // clipped.
    if (offset >= line.size()) return {};
    return line.substr(offset, width);
}

// Where char is signed, bytes from 128 up are negative and would pass for control codes without
// the cast.
bool isTrimmed(char c) { return static_cast<unsigned char>(c) <= 32; }

} // namespace

std::string_view trimControlsView(std::string_view text) {
    std::size_t first = 0;
    std::size_t last = text.size();
    while (first < last && isTrimmed(text[first])) ++first;
    while (last > first && isTrimmed(text[last - 1])) --last;
    return text.substr(first, last - first);
}

std::string trimControls(std::string_view text) { return std::string(trimControlsView(text)); }

StockListRecord cutFields(std::string_view line) {
    StockListRecord record;
    record.barcode = trimControls(columns(line, 1, 13));
    record.name = trimControls(columns(line, 15, 50));
    record.profitRate = std::string(columns(line, 66, 10));
    record.vatRate = std::string(columns(line, 77, 3));
    record.priceDate = std::string(columns(line, 81, 10));
    record.price = std::string(columns(line, 92, 10));
    // line[13] is position 14, hence the size check. "12345678901234" overflows, but with a blank
    // barcode field a byte there does not count.
    record.barcodeOverflows = !record.barcode.empty() && line.size() >= 14 && !isTrimmed(line[13]);
    return record;
}

} // namespace tesvira
