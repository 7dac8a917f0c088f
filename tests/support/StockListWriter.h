#pragma once

#include <string>
#include <vector>

namespace tesvira::test {

// One data line of a stock list in its fixed columns: barcode 1-13, name 15-64,
// profit rate 66-75, VAT rate 77-79, price date 81-90, price 92-101.
std::string listLine(const std::string& barcode, const std::string& name, const std::string& profitRate,
                     const std::string& vatRate, const std::string& priceDate, const std::string& price);

// Writes a list file: two header lines, then the data lines, CR LF endings.
void writeList(const std::string& path, const std::vector<std::string>& dataLines);

} // namespace tesvira::test
