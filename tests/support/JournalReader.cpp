/*
 * Reads a journal of semicolon-separated fields back into rows and notes how the file was written:
 * whether it starts with a byte order mark and whether every row ends in CR LF. A second function
 * lists a folder's journals.
 */
#include "support/JournalReader.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace tesvira::test {

JournalFile readJournal(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot open the journal " + path);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    JournalFile journal;
    std::size_t i = 0;
    // The mark is skipped so that it does not become part of the first field.
    if (text.rfind("\xEF\xBB\xBF", 0) == 0) {
        journal.byteOrderMark = true;
        i = 3;
    }
    std::vector<std::string> row;
    std::string field;
    // Tells a file that ends after a line end from one that ends inside a row, whose last fields
    // are still to be stored.
    bool rowOpen = false;
    while (i < text.size()) {
        rowOpen = true;
        const char c = text[i];
        // A quote opens a quoted field only at the field's start; in a"b it is an ordinary
        // character.
        if (c == '"' && field.empty()) {
            // A quoted field: up to the quote that is not doubled.
            for (++i; i < text.size(); ++i) {
                if (text[i] != '"') {
                    field += text[i];
                } else if (i + 1 < text.size() && text[i + 1] == '"') {
                    // Two quotes stand for one, so "a""b" gives a"b. Semicolons and line ends
                    // between the quotes are kept as text.
                    field += '"';
                    ++i;
                } else {
                    break;
                }
            }
            ++i; // the closing quote
        } else if (c == ';') {
            row.push_back(std::move(field));
            field.clear();
            ++i;
        } else if (c == '\r' || c == '\n') {
            const bool crLf = c == '\r' && i + 1 < text.size() && text[i + 1] == '\n';
            // A lone CR or LF still ends the row, but is remembered for the whole file.
            if (!crLf) journal.rowsEndWithCrLf = false;
            i += crLf ? 2 : 1;
            row.push_back(std::move(field));
            field.clear();
            journal.rows.push_back(std::move(row));
            row.clear();
            rowOpen = false;
        } else {
            field += c;
            ++i;
        }
    }
    if (rowOpen) {
        journal.rowsEndWithCrLf = false;
        row.push_back(std::move(field));
        journal.rows.push_back(std::move(row));
    }
    return journal;
}

// A folder that does not exist gives an empty list. Directory order is unspecified, so the paths
// are sorted.
std::vector<std::string> journalsIn(const std::string& folder) {
    std::vector<std::string> paths;
    if (!std::filesystem::is_directory(folder)) return paths;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (entry.path().extension() == ".csv") paths.push_back(entry.path().string());
    }
    std::sort(paths.begin(), paths.end());
    return paths;
}

} // namespace tesvira::test
