/*
 * Writes stock lists with fixed columns for tests. listLine() places each field in a line of
 * blanks, markedListLine() and newProducts() build on it, and writeList() puts the lines under two
 * header lines with CR LF ends.
 */
#include "support/StockListWriter.h"

#include <cstdio>
#include <fstream>
#include <stdexcept>

namespace tesvira::test {
namespace {

// position counts from 1, width in bytes. As many blanks are replaced as the value has bytes, so
// the line keeps its length and the value is left-aligned.
void put(std::string& line, std::size_t position, std::size_t width, const std::string& value) {
    if (value.size() > width) throw std::invalid_argument("field wider than its column: " + value);
    line.replace(position - 1, value.size(), value);
}

} // namespace

std::string listLine(const std::string& barcode, const std::string& name, const std::string& profitRate,
                     const std::string& vatRate, const std::string& priceDate, const std::string& price) {
    // The last column starts at 92 and is 10 wide, so it ends at 101.
    std::string line(101, ' ');
    put(line, 1, 13, barcode);
    put(line, 15, 50, name);
    put(line, 66, 10, profitRate);
    put(line, 77, 3, vatRate);
    put(line, 81, 10, priceDate);
    put(line, 92, 10, price);
    return line;
}

std::string markedListLine(const std::string& barcode, const std::string& name, const std::string& profitRate,
                           const std::string& vatRate, const std::string& priceDate, const std::string& price) {
    std::string line = listLine(barcode, name, profitRate, vatRate, priceDate, price);
    // The blank columns between the fields, also counted from 1: the barcode fills 1 to 13 and the
    // name starts at 15, so 14 is free.
    for (const std::size_t gap : {14, 65, 76, 80, 91}) line[gap - 1] = '|';
    return line;
}

std::vector<std::string> newProducts(int count) {
    std::vector<std::string> lines;
    for (int i = 1; i <= count; ++i) {
        char barcode[32];
        // Eight fixed digits and five counted ones fill the 13 of the barcode column: 7 gives
        // 8691000000007. From 100000 on there would be 14, and put() throws.
        std::snprintf(barcode, sizeof barcode, "86910000%05d", i);
        lines.push_back(listLine(barcode, "URUN " + std::to_string(i), "25", "8", "01.02.2008", "10"));
    }
    return lines;
}

void writeList(const std::string& path, const std::vector<std::string>& dataLines) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << "BARKOD        URUN ADI\r\n";
    out << "------------- ---------\r\n";
    for (const auto& line : dataLines) out << line << "\r\n";
    // A stream stays failed after an error, so this one check also covers a failed open.
    if (!out) throw std::runtime_error("cannot write " + path);
}

} // namespace tesvira::test
