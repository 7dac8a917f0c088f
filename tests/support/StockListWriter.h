#pragma once

#include <string>
#include <vector>

namespace tesvira::test {

// One data line of a stock list in its fixed columns: barcode 1-13, name 15-64,
// profit rate 66-75, VAT rate 77-79, price date 81-90, price 92-101.
std::string listLine(const std::string& barcode, const std::string& name, const std::string& profitRate,
                     const std::string& vatRate, const std::string& priceDate, const std::string& price);

// The same line with '|' in the columns between the fields, which the reader
// never reads.
std::string markedListLine(const std::string& barcode, const std::string& name, const std::string& profitRate,
                           const std::string& vatRate, const std::string& priceDate, const std::string& price);

// Data lines of products 1..count that no catalogue knows yet: barcodes
// 8691000000001 and on, each with a price of 10 dated 01.02.2008.
std::vector<std::string> newProducts(int count);

// Writes a list file: two header lines, then the data lines, CR LF endings.
void writeList(const std::string& path, const std::vector<std::string>& dataLines);

} // namespace tesvira::test
