#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tesvira {

// One data line of the stock list "KAMUSTOK.TXT" cut into its fixed columns
// (positions counted from 1):
//   1-13 barcode, 15-64 name, 66-75 profit rate, 77-79 VAT rate,
//   81-90 price date, 92-101 price; positions 14, 65, 76, 80, 91 and from 102
//   on are not read.
// A field is the part of its columns that the line still reaches, possibly
// empty. Barcode and name are trimmed; the other four are kept as written and
// converted (parseNumberField, parseDateField) only when the import run needs
// them. All texts are Windows-1254 bytes, passed on unchanged.
//
// A barcode that goes on at position 14 (a byte above 32 there: a 14-digit
// code, or a line whose columns are shifted) is not one the columns can
// hold: barcodeOverflows says so, and the run writes nothing of that line.
// A line of exactly 13 characters, or one with a blank at 14, has none.
struct StockListRecord {
    std::string barcode;
    std::string name;
    std::string profitRate;
    std::string vatRate;
    std::string priceDate;
    std::string price;
    bool barcodeOverflows = false;
};

StockListRecord cutFields(std::string_view line);

// The last position cutFields reads: a line cut after it gives the same
// record (StockListFile::setLineLimit).
constexpr std::size_t kLastColumnRead = 101;

// Removes every leading and trailing byte with a code from 0 to 32; bytes
// 128..255 are text, never trimmed.
std::string_view trimControlsView(std::string_view text);
std::string trimControls(std::string_view text);

} // namespace tesvira
