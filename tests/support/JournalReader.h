#pragma once

#include <string>
#include <vector>

namespace tesvira::test {

// A run journal read back as a spreadsheet would: fields separated by ';',
// a field in double quotes may hold ';', '"' (doubled), CR and LF (RFC 4180).
struct JournalFile {
    bool byteOrderMark = false;                 // the file starts with EF BB BF
    bool rowsEndWithCrLf = true;                // every row, the last one included
    std::vector<std::vector<std::string>> rows; // the header row first
};

JournalFile readJournal(const std::string& path);

// The paths of the journals in a folder (its *.csv files), sorted.
std::vector<std::string> journalsIn(const std::string& folder);

} // namespace tesvira::test
