#include "app/TurkishCase.h"

#include "dbaccess/Cp1254.h"

#include <cstdint>

namespace tesvira {

namespace {

// The capital of a small letter of the Windows-1254 repertoire; the letter
// itself for anything else ("ß", whose capital is two letters, too).
char32_t capitalOf(char32_t c) {
    if (c >= U'a' && c <= U'z') return c == U'i' ? U'\u0130' : c - 0x20;
    // à to þ, less the division sign: Latin-1's small letters and Turkish
    // ğ, ı, ş in their places are handled below.
    if (c >= U'\u00E0' && c <= U'\u00FE' && c != U'\u00F7') return c - 0x20;
    switch (c) {
    case U'\u00B5':
        return U'\u039C'; // µ
    case U'\u00FF':
        return U'\u0178'; // ÿ
    case U'\u011F':
        return U'\u011E'; // ğ
    case U'\u0131':
        return U'I'; // ı
    case U'\u015F':
        return U'\u015E'; // ş
    case U'\u0153':
        return U'\u0152'; // œ
    case U'\u0161':
        return U'\u0160'; // š
    case U'\u0192':
        return U'\u0191'; // ƒ
    default:
        return c;
    }
}

// The length of the UTF-8 sequence that starts at text[at] and the character
// it holds; 0 when no well-formed sequence of at most three bytes starts
// there (the repertoire needs no more).
std::size_t decode(std::string_view text, std::size_t at, char32_t& c) {
    const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(text[i]); };
    const std::uint8_t lead = byte(at);
    const auto continuation = [&](std::size_t i) { return i < text.size() && (byte(i) & 0xC0) == 0x80; };
    if (lead < 0x80) {
        c = lead;
        return 1;
    }
    if (lead >= 0xC2 && lead < 0xE0 && continuation(at + 1)) {
        c = char32_t(lead & 0x1F) << 6 | (byte(at + 1) & 0x3F);
        return 2;
    }
    if (lead >= 0xE0 && lead < 0xF0 && continuation(at + 1) && continuation(at + 2)) {
        c = char32_t(lead & 0x0F) << 12 | char32_t(byte(at + 1) & 0x3F) << 6 | (byte(at + 2) & 0x3F);
        if (c >= 0x800 && (c < 0xD800 || c > 0xDFFF)) return 3;
    }
    return 0;
}

} // namespace

std::string turkishUpper(std::string_view utf8) {
    std::string upper;
    upper.reserve(utf8.size() + utf8.size() / 8);
    for (std::size_t at = 0; at < utf8.size();) {
        char32_t c = 0;
        const std::size_t length = decode(utf8, at, c);
        if (length == 0) {
            // Not UTF-8 (or a character beyond the repertoire's three bytes):
            // kept byte by byte.
            upper += utf8[at++];
            continue;
        }
        if (c == U'\u00DF') {
            upper += "SS";
        } else if (const char32_t capital = capitalOf(c); capital != c) {
            appendUtf8(upper, capital);
        } else {
            upper.append(utf8.substr(at, length));
        }
        at += length;
    }
    return upper;
}

} // namespace tesvira
