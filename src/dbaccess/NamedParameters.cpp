/*
 * Scans the SQL once from left to right, copying quoted text and comments whole so that a colon
 * inside them is passed over, and numbers each parameter name at its first appearance.
 */
#include "dbaccess/NamedParameters.h"

namespace tesvira {
namespace {

bool isNameChar(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '$';
}

// Statement::indexOf() upper-cases the names it looks up by the same ASCII rule; the two must stay
// alike, or a lookup fails.
std::string asciiUpper(std::string_view text) {
    std::string result(text);
    for (char& c : result) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return result;
}

} // namespace

ParsedSql parseNamedParameters(std::string_view sql) {
    ParsedSql parsed;
    parsed.text.reserve(sql.size());
    // The part from i up to stop, copied as it is.
    const auto copyUpTo = [&](std::size_t i, std::size_t stop) {
        parsed.text.append(sql, i, stop - i);
        return stop;
    };
    for (std::size_t i = 0; i < sql.size();) {
        const char c = sql[i];
        if (c == '\'' || c == '"') {
            const std::size_t end = sql.find(c, i + 1);
            i = copyUpTo(i, end == std::string_view::npos ? sql.size() : end + 1);
        } else if (c == '-' && i + 1 < sql.size() && sql[i + 1] == '-') {
            const std::size_t end = sql.find('\n', i);
            // The newline is left for the next turn, which copies it as a plain character.
            i = copyUpTo(i, end == std::string_view::npos ? sql.size() : end);
        } else if (c == '/' && i + 1 < sql.size() && sql[i + 1] == '*') {
            const std::size_t end = sql.find("*/", i + 2);
            i = copyUpTo(i, end == std::string_view::npos ? sql.size() : end + 2);
        } else if (c == ':' && i + 1 < sql.size() && isNameChar(sql[i + 1])) {
            std::size_t end = i + 1;
            while (end < sql.size() && isNameChar(sql[end])) ++end;
            const std::string name = asciiUpper(sql.substr(i + 1, end - i - 1));
            // "A = :X OR B = :y OR C = :x" gives the names X and Y and the positions 0, 1, 0.
            std::size_t index = 0;
            while (index < parsed.names.size() && parsed.names[index] != name) ++index;
            if (index == parsed.names.size()) parsed.names.push_back(name);
            parsed.positions.push_back(index);
            parsed.text += '?';
            i = end;
        } else {
            parsed.text += c;
            ++i;
        }
    }
    return parsed;
}

} // namespace tesvira
