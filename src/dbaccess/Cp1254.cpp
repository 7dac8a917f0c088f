/*
 * Converts text between UTF-8 and Windows-1254 and checks whether bytes form valid UTF-8. One
 * table, kHigh, serves both directions: indexed by byte minus 0x80 on the way to UTF-8, searched
 * by value on the way back. The whole-text converter, the byte-wise decoder and the scan share
 * leadOf, which fixes the length of a sequence and the range of its second byte, so they agree on
 * what is ill-formed. The decoder and the scan keep the open sequence in members between calls, so
 * a text's bytes must arrive in order, and the decoder's finish() comes after the last push().
 */
#include "dbaccess/Cp1254.h"

#include <array>

namespace tesvira {
namespace {

// Unicode code points of bytes 0x80..0xFF; 0 marks an unassigned byte.
constexpr std::array<char32_t, 128> kHigh = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160, 0x2039, 0x0152,
    0,      0,      0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x02DC, 0x2122,
    0x0161, 0x203A, 0x0153, 0,      0,      0x0178, 0x00A0, 0x00A1, 0x00A2, 0x00A3, 0x00A4, 0x00A5, 0x00A6,
    0x00A7, 0x00A8, 0x00A9, 0x00AA, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x00AF, 0x00B0, 0x00B1, 0x00B2, 0x00B3,
    0x00B4, 0x00B5, 0x00B6, 0x00B7, 0x00B8, 0x00B9, 0x00BA, 0x00BB, 0x00BC, 0x00BD, 0x00BE, 0x00BF, 0x00C0,
    0x00C1, 0x00C2, 0x00C3, 0x00C4, 0x00C5, 0x00C6, 0x00C7, 0x00C8, 0x00C9, 0x00CA, 0x00CB, 0x00CC, 0x00CD,
    0x00CE, 0x00CF, 0x011E, 0x00D1, 0x00D2, 0x00D3, 0x00D4, 0x00D5, 0x00D6, 0x00D7, 0x00D8, 0x00D9, 0x00DA,
    0x00DB, 0x00DC, 0x0130, 0x015E, 0x00DF, 0x00E0, 0x00E1, 0x00E2, 0x00E3, 0x00E4, 0x00E5, 0x00E6, 0x00E7,
    0x00E8, 0x00E9, 0x00EA, 0x00EB, 0x00EC, 0x00ED, 0x00EE, 0x00EF, 0x011F, 0x00F1, 0x00F2, 0x00F3, 0x00F4,
    0x00F5, 0x00F6, 0x00F7, 0x00F8, 0x00F9, 0x00FA, 0x00FB, 0x00FC, 0x0131, 0x015F, 0x00FF,
};

// What a lead byte starts: how many continuation bytes follow and the range
// the first of them must lie in (the later ones are always 80..BF). Ranges
// narrower than 80..BF shut out overlong forms, surrogates and values past
// U+10FFFF. continuations < 0: the byte cannot start a sequence.
struct Lead {
    int continuations;
    unsigned char low;
    unsigned char high;
};

// The order of the tests matters: E0 and ED have narrower ranges and are caught before the general
// E1 to EF line, as F4 is before F1 to F3. Bytes 80 to C1 and F5 to FF match no test and reach the
// -1.
constexpr Lead leadOf(unsigned char byte) {
    if (byte < 0x80) return {0, 0x80, 0xBF};
    if (byte >= 0xC2 && byte <= 0xDF) return {1, 0x80, 0xBF};
    if (byte == 0xE0) return {2, 0xA0, 0xBF};
    if (byte == 0xED) return {2, 0x80, 0x9F};
    if (byte >= 0xE1 && byte <= 0xEF) return {2, 0x80, 0xBF};
    if (byte == 0xF0) return {3, 0x90, 0xBF};
    if (byte == 0xF4) return {3, 0x80, 0x8F};
    if (byte >= 0xF1 && byte <= 0xF3) return {3, 0x80, 0xBF};
    return {-1, 0, 0};
}

constexpr unsigned char kByteOrderMark[] = {0xEF, 0xBB, 0xBF};

// ASCII returns first, so a code point of 0 never reaches the search and the table's 0 markers
// cannot be matched. U+00D0 fails the shortcut, as its slot holds U+011E; the search finds it
// nowhere and it becomes '?'.
char byteFor(char32_t cp) {
    if (cp < 0x80) return static_cast<char>(cp);
    // Most of Latin-1's upper half keeps its place in the code page.
    if (cp >= 0xA0 && cp <= 0xFF && kHigh[cp - 0x80] == cp) return static_cast<char>(cp);
    for (std::size_t i = 0; i < kHigh.size(); ++i) {
        if (kHigh[i] == cp) return static_cast<char>(0x80 + i);
    }
    return '?';
}

} // namespace

// An open sequence gets the byte first. If the byte does not fit, control falls through and treats
// it as the start of something new: E2 then 41 gives '?' and 'A' (returns 2), while E2 then C3
// gives only '?' and leaves C3 open.
int Utf8Decoder::push(char byte, char out[2]) noexcept {
    const auto value = static_cast<unsigned char>(byte);
    int given = 0;
    if (pending_ > 0) {
        if (value >= low_ && value <= high_) {
            codePoint_ = (codePoint_ << 6) | (value & 0x3F);
            // Only the first continuation byte has a special range; the rest use the full one.
            low_ = 0x80;
            high_ = 0xBF;
            if (--pending_ == 0) out[given++] = byteFor(codePoint_);
            return given;
        }
        // The longest start of a sequence that could still have been
        // well-formed: one '?', and the byte starts anew.
        pending_ = 0;
        out[given++] = '?';
    }
    if (value < 0x80) {
        out[given++] = byte;
        return given;
    }
    const Lead lead = leadOf(value);
    if (lead.continuations < 0) {
        out[given++] = '?';
        return given;
    }
    // The mask strips the length marker from the lead byte, keeping 5, 4 or 3 bits for 1, 2 or 3
    // continuations. E2 82 AC runs 0x2, 0x82, 0x20AC, which byteFor turns into 0x80.
    codePoint_ = value & (0x3F >> lead.continuations);
    pending_ = lead.continuations;
    low_ = lead.low;
    high_ = lead.high;
    return given;
}

// codePoint_ needs no reset, because the next lead byte overwrites it.
int Utf8Decoder::finish(char out[1]) noexcept {
    if (pending_ == 0) return 0;
    pending_ = 0;
    low_ = 0x80;
    high_ = 0xBF;
    out[0] = '?';
    return 1;
}

std::string cp1254FromUtf8(std::string_view utf8) {
    std::string out;
    // Enough for the whole result: each round consumes at least one byte and adds exactly one.
    out.reserve(utf8.size());
    std::size_t i = 0;
    while (i < utf8.size()) {
        const auto byte = static_cast<unsigned char>(utf8[i]);
        if (byte < 0x80) {
            out += static_cast<char>(byte);
            ++i;
            continue;
        }
        const Lead lead = leadOf(byte);
        if (lead.continuations < 0) {
            out += '?';
            ++i;
            continue;
        }
        char32_t cp = byte & (0x3F >> lead.continuations);
        std::size_t next = i + 1;
        unsigned char low = lead.low;
        unsigned char high = lead.high;
        int taken = 0;
        // Stops at the end of the text or at the first byte out of range, without consuming that
        // byte. E2 82 41 thus gives '?' and then 'A', and E0 80 gives two '?', since 80 is below
        // A0 and cannot start a sequence either.
        while (taken < lead.continuations && next < utf8.size()) {
            const auto continuation = static_cast<unsigned char>(utf8[next]);
            if (continuation < low || continuation > high) break;
            cp = (cp << 6) | (continuation & 0x3F);
            ++next;
            ++taken;
            low = 0x80;
            high = 0xBF;
        }
        out += taken == lead.continuations ? byteFor(cp) : '?';
        i = next;
    }
    return out;
}

std::string utf8FromCp1254(std::string_view cp1254) {
    std::string out;
    // An estimate, not a limit: byte 0x80 becomes the three bytes E2 82 AC, and the string grows
    // if needed.
    out.reserve(cp1254.size() * 2);
    for (char c : cp1254) {
        const auto b = static_cast<std::uint8_t>(c);
        if (b < 0x80) {
            out += c;
        } else {
            const char32_t cp = kHigh[b - 0x80];
            appendUtf8(out, cp ? cp : 0xFFFD);
        }
    }
    return out;
}

void Utf8Scan::feed(std::string_view piece) {
    for (std::size_t i = 0; i < piece.size(); ++i) {
        const auto byte = static_cast<unsigned char>(piece[i]);
        // The count equals the position only while all earlier bytes matched, so one mismatch ends
        // the matching for good. Adding offset_ lets the mark be split between pieces. This runs
        // before the ill-formed test, whose branches skip the rest of the loop.
        if (offset_ + i < 3 && byteOrderMarkMatched_ == static_cast<int>(offset_ + i) &&
            byte == kByteOrderMark[offset_ + i]) {
            ++byteOrderMarkMatched_;
        }
        if (illFormed_) {
            if (offset_ + i >= 3) break; // nothing can change any more
            continue;
        }
        if (pending_ > 0) {
            if (byte < low_ || byte > high_) {
                illFormed_ = true;
                continue;
            }
            --pending_;
            low_ = 0x80;
            high_ = 0xBF;
            continue;
        }
        if (byte < 0x80) continue;
        const Lead lead = leadOf(byte);
        if (lead.continuations < 0) {
            illFormed_ = true;
            continue;
        }
        // Set as soon as a lead byte is accepted, before its continuations are seen; a sequence
        // that then fails sets illFormed_ as well. The byte-order mark itself counts as a
        // multi-byte sequence.
        multiByte_ = true;
        pending_ = lead.continuations;
        low_ = lead.low;
        high_ = lead.high;
    }
    // Counts the whole piece even after an early break, so offset_ stays the true position in the
    // text.
    offset_ += piece.size();
}

// The limits are the largest values that fit in 7, 11 and 16 bits, which yields the shortest form.
// Each continuation byte carries six bits: U+20AC splits into 2, 02 and 2C, giving E2 82 AC.
void appendUtf8(std::string& out, char32_t codePoint) {
    if (codePoint < 0x80) {
        out += static_cast<char>(codePoint);
    } else if (codePoint < 0x800) {
        out += static_cast<char>(0xC0 | (codePoint >> 6));
        out += static_cast<char>(0x80 | (codePoint & 0x3F));
    } else if (codePoint < 0x10000) {
        out += static_cast<char>(0xE0 | (codePoint >> 12));
        out += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (codePoint & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (codePoint >> 18));
        out += static_cast<char>(0x80 | ((codePoint >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (codePoint & 0x3F));
    }
}

} // namespace tesvira
