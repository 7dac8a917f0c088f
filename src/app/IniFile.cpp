/*
 * Turns the bytes of an INI file into lists of sections, entries and problems. read loads a file
 * and hands its bytes to parse, which settles the encoding first and then goes through the lines
 * once. A line it cannot use is recorded as a problem instead of stopping the parse. find and
 * value then search the finished entries.
 */
#include "app/IniFile.h"

#include "app/QtIniEscapes.h"
#include "dbaccess/Cp1254.h"

#include <algorithm>
#include <fstream>
#include <iterator>

namespace tesvira {

namespace {

constexpr std::string_view kUtf8ByteOrderMark = "\xEF\xBB\xBF";

bool isBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
    return text;
}

// UTF-16 with a byte-order mark, or without one: NUL bytes at every other
// position of the file's start (the high half of each ASCII character) and
// nowhere else. A text file in any single-byte or UTF-8 encoding holds no NUL.
bool isUtf16(std::string_view bytes) {
    if (bytes.starts_with("\xFF\xFE") || bytes.starts_with("\xFE\xFF")) return true;
    // Rounded down to an even length, so that even and odd positions are equally many.
    const std::size_t sample = std::min<std::size_t>(bytes.size(), 1024) & ~std::size_t{1};
    std::size_t nulAtEven = 0;
    std::size_t nulAtOdd = 0;
    for (std::size_t i = 0; i < sample; ++i) {
        if (bytes[i] == '\0') ++(i % 2 == 0 ? nulAtEven : nulAtOdd);
    }
    const std::size_t pairs = sample / 2;
    // NULs must be on one side only and make up at least a quarter of the pairs, which leaves room
    // for letters whose high half is not zero. "[a]" in little-endian UTF-16 has 3 pairs and 3
    // NULs, all at odd positions: 4 * 3 >= 3, so it counts.
    return pairs > 0 && (nulAtEven == 0) != (nulAtOdd == 0) && 4 * (nulAtEven + nulAtOdd) >= pairs;
}

// The value inside the quotes of quoted (which starts with '"'), its escapes
// undone; nothing when its closing quote is missing or not its last
// character. unknownEscape tells whether a backslash stood before a character
// that starts no escape.
std::optional<std::string> unquoted(std::string_view quoted, bool& unknownEscape) {
    std::string out;
    CodeUnitWriter units(out);
    // Starts behind the opening quote, which the caller has checked.
    std::size_t i = 1;
    while (i < quoted.size()) {
        const char c = quoted[i];
        if (c == '"') {
            units.flush();
            // Text after the closing quote, as in "a" b, makes the whole value invalid.
            if (i + 1 != quoted.size()) return std::nullopt;
            return out;
        }
        if (c != '\\') {
            units.flush();
            out += c;
            ++i;
            continue;
        }
        if (++i == quoted.size()) return std::nullopt; // the backslash was last: no closing quote
        i = readEscape(quoted, i, units, unknownEscape);
    }
    return std::nullopt;
}

} // namespace

IniFile IniFile::parse(std::string_view bytes) {
    IniFile file;
    // Comes before the UTF-8 check because ASCII text in UTF-16 without a byte-order mark is also
    // well-formed UTF-8, NULs included.
    if (isUtf16(bytes)) {
        file.encoding = Encoding::Utf16;
        file.problems.push_back(Problem{Problem::Kind::Utf16, 0, {}, {}});
        return file;
    }
    if (bytes.starts_with(kUtf8ByteOrderMark)) {
        file.byteOrderMark = true;
        bytes.remove_prefix(kUtf8ByteOrderMark.size());
    }
    Utf8Scan scan;
    scan.feed(bytes);
    // Declared outside the block below because bytes becomes a view of it for the rest of the
    // parse.
    std::string converted;
    // A single malformed sequence makes the whole file Windows-1254; encodings are not mixed by
    // line.
    if (!scan.isWellFormed()) {
        file.encoding = Encoding::Windows1254;
        converted = utf8FromCp1254(bytes);
        bytes = converted;
    }

    // Entries are kept while the section they are in was understood.
    bool inSection = true;
    std::string section;
    int lineNumber = 0;
    std::size_t start = 0;
    while (start < bytes.size()) {
        std::size_t end = bytes.find_first_of("\r\n", start);
        if (end == std::string_view::npos) end = bytes.size();
        const std::string_view line = trimmed(bytes.substr(start, end - start));
        // Takes CRLF as one line end, so line numbers do not count it twice. After a last line
        // without a line end, start passes the size and the loop stops.
        start = end + (bytes.substr(end).starts_with("\r\n") ? 2 : 1);
        ++lineNumber;

        if (line.empty() || line.front() == ';' || line.front() == '#') continue;
        const auto notUnderstood = [&] {
            file.problems.push_back(Problem{Problem::Kind::NotUnderstood, lineNumber, std::string(line), {}});
        };
        if (line.front() == '[') {
            // Leaves out the closing bracket only if there is one. For a lone "[" the length is 1
            // - 1 - 0 = 0, so it cannot wrap around.
            const std::string_view name = trimmed(line.substr(1, line.size() - 1 - (line.back() == ']' ? 1 : 0)));
            // While this is false, later lines are still checked and their problems reported, but
            // their values are not kept.
            inSection = line.size() >= 2 && line.back() == ']' && !name.empty();
            if (!inSection) {
                notUnderstood();
                continue;
            }
            section = std::string(name);
            file.sections.push_back(SectionLine{section, lineNumber});
            continue;
        }
        const std::size_t equals = line.find('=');
        // Without "=", equals is npos and name is the whole line; the next test rejects that case.
        const std::string_view name = trimmed(line.substr(0, equals));
        if (equals == std::string_view::npos || name.empty()) {
            notUnderstood();
            continue;
        }
        const std::string_view written = trimmed(line.substr(equals + 1));
        std::string value(written);
        // Only a value that begins with a quote has its escapes undone; an unquoted C:\new keeps
        // its backslash.
        if (written.starts_with('"')) {
            bool unknownEscape = false;
            std::optional<std::string> inside = unquoted(written, unknownEscape);
            if (!inside) {
                file.problems.push_back(
                    Problem{Problem::Kind::QuoteNotClosed, lineNumber, std::string(line), std::string(name)});
                continue;
            }
            if (unknownEscape) {
                // No continue here: the value is still set, without the unknown escapes.
                file.problems.push_back(
                    Problem{Problem::Kind::UnknownEscape, lineNumber, std::string(line), std::string(name)});
            }
            value = std::move(*inside);
        }
        if (inSection) file.entries.push_back(Entry{section, std::string(name), std::move(value), lineNumber});
    }
    return file;
}

std::optional<IniFile> IniFile::read(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (in.bad()) return std::nullopt;
    return parse(bytes);
}

const IniFile::Entry* IniFile::find(std::string_view section, std::string_view name) const {
    // Searches from the end, so the last setting of a repeated name wins. The pointer leads into
    // entries and is valid only while that vector is unchanged.
    for (auto entry = entries.rbegin(); entry != entries.rend(); ++entry) {
        if (entry->section == section && entry->name == name) return &*entry;
    }
    return nullptr;
}

// Gives the same empty string for a missing name and for one set to nothing; find tells them
// apart.
std::string IniFile::value(std::string_view section, std::string_view name) const {
    const Entry* entry = find(section, name);
    return entry ? entry->value : std::string();
}

} // namespace tesvira
