/*
 * Keeps the last used stock group of each database in a small INI state file. Both methods start
 * by parsing the whole file with readSections, since nothing but the path is held between calls.
 * lastGroup picks the database's section and decodes key and name from it. remember changes that
 * section in memory, or adds one, then writes all sections back through escaped, which is the
 * counterpart of unescaped.
 */
#include "app/GroupMemory.h"

#include "app/QtIniEscapes.h"
#include "dbaccess/Cp1254.h"

#include <charconv>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

namespace tesvira {
namespace {

constexpr const char* kSectionPrefix = "veritabani-";
// Serves both directions: lastGroup strips it, and escaped recognises it so that its "@" is not
// doubled.
constexpr const char* kByteArrayStart = "@ByteArray(";

// Only the values are decoded. Keys stay as the file spells them and are written back without
// escaping.
struct Section {
    std::string name;
    std::vector<std::pair<std::string, std::string>> values; // decoded, in the file's order

    // The pointer leads into values, so it holds only until the next set that adds a key.
    const std::string* value(std::string_view key) const {
        const std::string* found = nullptr;
        for (const auto& [name, value] : values) {
            if (name == key) found = &value;
        }
        return found;
    }
    // Overwrites in place, so a key keeps its position when the file is rewritten, and a key
    // repeated in the file ends up once, with its last value.
    void set(const std::string& key, std::string value) {
        for (auto& [name, old] : values) {
            if (name == key) {
                old = std::move(value);
                return;
            }
        }
        values.emplace_back(key, std::move(value));
    }
};

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

// A value as Qt's INI form writes it: parts in double quotes and parts
// without, both with backslash escapes (\a \b \f \n \r \t \v \' \" \? \\,
// \x and hex digits, \ and octal digits: one UTF-16 unit each), UTF-8
// otherwise; a string that starts with "@" has it doubled.
std::string unescaped(std::string_view raw) {
    std::string out;
    CodeUnitWriter units(out);
    // readEscape needs somewhere to report an unknown escape; here the report is ignored and
    // reading goes on.
    bool unknown = false;
    for (std::size_t i = 0; i < raw.size();) {
        const char c = raw[i];
        // Quotes are dropped wherever they stand, so "a;"b reads a;b. An escaped quote never gets
        // here, because readEscape consumes it with its backslash.
        if (c == '"') {
            ++i;
            continue;
        }
        // A backslash at the very end has nothing to escape and is kept as a plain character.
        if (c != '\\' || i + 1 == raw.size()) {
            units.flush();
            out += c;
            ++i;
            continue;
        }
        i = readEscape(raw, i + 1, units, unknown);
    }
    units.flush();
    // Undoes the doubling: "@@x" becomes "@x", while "@ByteArray(" has a single "@" and stays
    // whole.
    if (out.size() >= 2 && out[0] == '@' && out[1] == '@') out.erase(0, 1);
    return out;
}

// The value in Qt's INI form, as Qt writes it, so that either version reads
// what the other wrote.
std::string escaped(const std::string& value) {
    const bool byteArray = value.rfind(kByteArrayStart, 0) == 0;
    std::string text = !byteArray && !value.empty() && value[0] == '@' ? "@" + value : value;
    std::string out;
    bool needsQuotes = false;
    // Set after a \x escape, whose digits have no fixed count: a hex digit right behind it would
    // be read as part of it. Byte 0x01 followed by "a" is therefore written \x1\x61, not \x1a.
    bool escapeNextIfHexDigit = false;
    for (const char c : text) {
        const unsigned char byte = static_cast<unsigned char>(c);
        if (c == ';' || c == ',' || c == '=') needsQuotes = true;
        if (escapeNextIfHexDigit && hexDigit(c) >= 0) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%x", byte);
            out += hex;
            // Leaves the flag set, because this character too has just been written as a \x
            // escape.
            continue;
        }
        escapeNextIfHexDigit = false;
        switch (c) {
        case '\a':
            out += "\\a";
            break;
        case '\b':
            out += "\\b";
            break;
        case '\f':
            out += "\\f";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\v':
            out += "\\v";
            break;
        case '"':
        case '\\':
            out += '\\';
            out += c;
            break;
        default:
            // Bytes from 0x80 up are escaped only in a byte array, where they need not be UTF-8;
            // in other text they are UTF-8 and go out unchanged.
            if (byte <= 0x1F || byte == 0x7F || (byteArray && byte >= 0x80)) {
                char hex[8];
                std::snprintf(hex, sizeof hex, "\\x%x", byte);
                out += hex;
                escapeNextIfHexDigit = true;
            } else {
                out += c;
            }
        }
    }
    // Outer spaces need the quotes because readSections trims the raw value before decoding it.
    // Tabs need none, having become \t above.
    if (needsQuotes || (!out.empty() && (out.front() == ' ' || out.back() == ' '))) out = '"' + out + '"';
    return out;
}

// A file that cannot be opened gives the same empty list as an empty file. Comments and lines
// without "=" are not collected, so they are gone after the next remember.
std::vector<Section> readSections(const std::string& path) {
    std::vector<Section> sections;
    std::ifstream in(std::filesystem::path(path), std::ios::binary);
    if (!in) return sections;
    std::string line;
    while (std::getline(in, line)) {
        // For a line of nothing but "\r", find_last_not_of gives npos, and npos + 1 wraps to 0,
        // which leaves an empty line.
        const std::string_view text = trimmed(std::string_view(line).substr(0, line.find_last_not_of('\r') + 1));
        if (text.empty() || text[0] == ';' || text[0] == '#') continue;
        if (text.front() == '[' && text.back() == ']') {
            sections.push_back({std::string(text.substr(1, text.size() - 2)), {}});
            continue;
        }
        const std::size_t equals = text.find('=');
        if (equals == std::string_view::npos) continue;
        // Qt's INI form uses "General" for keys outside any group, so keys before the first header
        // are filed there.
        if (sections.empty()) sections.push_back({"General", {}});
        // Splits at the first "=" only; later ones belong to the value.
        sections.back().set(std::string(trimmed(text.substr(0, equals))), unescaped(trimmed(text.substr(equals + 1))));
    }
    return sections;
}

// Both keys must be present and equal byte for byte, so another spelling of the same path counts
// as another database.
bool isDatabase(const Section& section, const std::string& databasePath, const std::string& creationTime) {
    const std::string* path = section.value("yol");
    const std::string* creation = section.value("olusturma");
    return path && creation && *path == databasePath && *creation == creationTime;
}

// Empty input gives an empty string, not a failure; an odd length or a character that is no hex
// digit gives nothing. "4b" becomes 4 * 16 + 11 = 75.
std::optional<std::string> fromHex(std::string_view hex) {
    if (hex.size() % 2 != 0) return std::nullopt;
    std::string bytes;
    for (std::size_t i = 0; i < hex.size(); i += 2) {
        const int high = hexDigit(hex[i]);
        const int low = hexDigit(hex[i + 1]);
        if (high < 0 || low < 0) return std::nullopt;
        bytes += static_cast<char>(high * 16 + low);
    }
    return bytes;
}

std::string toHex(std::string_view bytes) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string hex;
    for (const char c : bytes) {
        // Without the cast, a byte from 0x80 up could be negative where char is signed and index
        // outside kDigits.
        hex += kDigits[static_cast<unsigned char>(c) >> 4];
        hex += kDigits[static_cast<unsigned char>(c) & 0xF];
    }
    return hex;
}

} // namespace

std::optional<StockGroup> GroupMemory::lastGroup(const std::string& databasePath,
                                                 const std::string& creationTime) const {
    // Must outlive found, key and name, which all point into it.
    const std::vector<Section> sections = readSections(filePath_);
    const Section* found = nullptr;
    for (const Section& section : sections) {
        // The last match wins, as in remember, so both use the same section if the file holds
        // several for one database.
        if (isDatabase(section, databasePath, creationTime)) found = &section;
    }
    if (!found) return std::nullopt;
    const std::string* key = found->value("anahtar");
    const std::string* name = found->value("ad");
    if (!key) return std::nullopt;
    std::int32_t number = 0;
    const auto [end, error] = std::from_chars(key->data(), key->data() + key->size(), number);
    // The whole text must be a number that fits: "12a" stops before the "a" and gives nothing, as
    // does an empty or overflowing value.
    if (error != std::errc() || end != key->data() + key->size()) return std::nullopt;
    // The name as the database holds it (Windows-1254 bytes), kept as hex so
    // that the file never mixes encodings.
    std::string_view hex = name ? std::string_view(*name) : std::string_view();
    // Hex without the wrapper is accepted too. back() is only reached once the prefix has matched,
    // so hex is not empty there.
    if (hex.rfind(kByteArrayStart, 0) == 0 && hex.back() == ')') {
        hex = hex.substr(std::string_view(kByteArrayStart).size());
        hex.remove_suffix(1);
    }
    const std::optional<std::string> bytes = fromHex(hex);
    if (!bytes) return std::nullopt;
    return StockGroup{number, *bytes};
}

void GroupMemory::remember(const std::string& databasePath, const std::string& creationTime, const StockGroup& group) {
    std::vector<Section> sections = readSections(filePath_);
    Section* own = nullptr;
    for (Section& section : sections) {
        if (isDatabase(section, databasePath, creationTime)) own = &section;
    }
    if (!own) {
        // The first number no section of this file has taken.
        int number = 1;
        // With veritabani-1 and veritabani-3 in the file, the new section becomes veritabani-2.
        const auto taken = [&](int n) {
            for (const Section& section : sections) {
                if (section.name == kSectionPrefix + std::to_string(n)) return true;
            }
            return false;
        };
        while (taken(number)) ++number;
        sections.push_back({kSectionPrefix + std::to_string(number), {}});
        // Taken after push_back, which may move the sections to new storage.
        own = &sections.back();
    }
    own->set("yol", databasePath);
    own->set("olusturma", creationTime);
    own->set("anahtar", std::to_string(group.key));
    // Hex keeps the value pure ASCII, so escaped passes it through unchanged.
    own->set("ad", kByteArrayStart + toHex(group.name) + ")");

    std::string contents;
    for (const Section& section : sections) {
        if (!contents.empty()) contents += '\n';
        contents += '[' + section.name + "]\n";
        for (const auto& [key, value] : section.values) contents += key + '=' + escaped(value) + '\n';
    }
    // Written beside it and put in its place, so that the file is never half
    // written.
    const std::string written = filePath_ + ".yeni";
    std::error_code error;
    {
        std::ofstream out(std::filesystem::path(written), std::ios::binary | std::ios::trunc);
        out << contents;
        // Pushes the buffered bytes out now, so that a failed write shows in the stream's state
        // before the old file is replaced.
        out.flush();
        if (!out) {
            std::filesystem::remove(written, error);
            return;
        }
    }
    // The block above has closed the stream by now. If the rename fails, the old file stays and
    // the new one is removed; the caller is not told.
    std::filesystem::rename(written, filePath_, error);
    if (error) std::filesystem::remove(written, error);
}

} // namespace tesvira
