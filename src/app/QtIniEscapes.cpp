/*
 * Turns backslash escapes into UTF-8 text. readEscape() decodes one escape into a UTF-16 code unit
 * and hands it to a CodeUnitWriter, which holds back a high surrogate until the next unit shows
 * whether it completes a pair. The caller must therefore use one writer for neighbouring escapes
 * and flush it.
 */
#include "app/QtIniEscapes.h"

#include "dbaccess/Cp1254.h"

namespace tesvira {

namespace {

// How many bytes the UTF-8 character that starts with lead takes (the text is
// well-formed).
std::size_t characterLength(char lead) {
    // Where char is signed, a lead byte such as 0xC5 is negative and would fall through to length
    // 1.
    const auto byte = static_cast<unsigned char>(lead);
    if (byte >= 0xF0) return 4;
    if (byte >= 0xE0) return 3;
    if (byte >= 0xC0) return 2;
    return 1;
}

} // namespace

void CodeUnitWriter::unit(char16_t u) {
    if (u >= 0xDC00 && u <= 0xDFFF && high_) {
        // D83D then DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
        appendUtf8(out_, 0x10000 + ((char32_t{high_} - 0xD800) << 10) + (u - 0xDC00));
        high_ = 0;
        return;
    }
    // A high surrogate still held here has no partner, so its U+FFFD must go out before this unit.
    flush();
    if (u >= 0xD800 && u <= 0xDBFF) {
        high_ = u;
    } else if (u >= 0xDC00 && u <= 0xDFFF) {
        appendUtf8(out_, 0xFFFD);
    } else {
        appendUtf8(out_, u);
    }
}

void CodeUnitWriter::flush() {
    if (high_) appendUtf8(out_, 0xFFFD);
    high_ = 0;
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::size_t readEscape(std::string_view text, std::size_t at, CodeUnitWriter& units, bool& unknown) {
    const char e = text[at++];
    switch (e) {
    case 'a':
        units.unit(u'\a');
        return at;
    case 'b':
        units.unit(u'\b');
        return at;
    case 'f':
        units.unit(u'\f');
        return at;
    case 'n':
        units.unit(u'\n');
        return at;
    case 'r':
        units.unit(u'\r');
        return at;
    case 't':
        units.unit(u'\t');
        return at;
    case 'v':
        units.unit(u'\v');
        return at;
    case '"':
    case '?':
    case '\'':
    case '\\':
        units.unit(static_cast<char16_t>(e));
        return at;
    default:
        break;
    }
    if (e == 'x') {
        if (at < text.size() && hexDigit(text[at]) >= 0) {
            char16_t value = 0;
            while (at < text.size() && hexDigit(text[at]) >= 0) {
                // The cast drops bits above 16: \x1F600 ends as F600.
                value = static_cast<char16_t>((value << 4) + hexDigit(text[at++]));
            }
            units.unit(value);
        }
        return at;
    }
    if (e >= '0' && e <= '7') {
        auto value = static_cast<char16_t>(e - '0');
        // Takes octal digits without a limit of three: \1012 is one unit, 522.
        while (at < text.size() && text[at] >= '0' && text[at] <= '7') {
            value = static_cast<char16_t>((value << 3) + (text[at++] - '0'));
        }
        units.unit(value);
        return at;
    }
    unknown = true;
    // at - 1 is the lead byte, so a two-byte letter is skipped whole and no stray continuation
    // byte remains.
    return at - 1 + characterLength(e);
}

} // namespace tesvira
