#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tesvira {

// Windows-1254 (Turkish) <-> UTF-8. The list's fields and the database's data
// are Windows-1254 bytes (the connection's character set); every message is
// UTF-8. So a stock list saved as UTF-8 is turned into Windows-1254 line by
// line, the client's texts through the connection into UTF-8 once where they
// are raised, and data shown to the user (a group's name, a journal's cells)
// into UTF-8 where it is shown.

// UTF-8 to Windows-1254; a character the code page lacks becomes '?'. Only
// well-formed UTF-8 is decoded (no overlong forms, surrogates or values past
// U+10FFFF): each ill-formed piece (the longest start of a sequence that
// could still have been well-formed, or else a single byte) becomes one '?'.
// ASCII bytes always stay themselves, so a line feed, carriage return or
// Ctrl-Z is never made up or swallowed.
std::string cp1254FromUtf8(std::string_view utf8);

// cp1254FromUtf8 a byte at a time, for a text that comes in pieces: the
// characters that push() and finish() give over a text are those that
// cp1254FromUtf8 gives for the whole text, each as soon as the bytes pushed
// decide it. Holds no more than a few bytes of state.
class Utf8Decoder {
public:
    // Takes the next byte and writes the characters it completes to out:
    // none while a sequence is still open, else one (the byte's character, or
    // the '?' of a sequence the byte breaks off), or two (that '?' and the
    // byte's own character). Returns how many.
    int push(char byte, char out[2]) noexcept;
    // Ends the text: a sequence still open becomes a '?' in out (returns 1),
    // else 0. The decoder is then ready for a new text.
    int finish(char out[1]) noexcept;
    // True when no sequence is open: an ASCII byte pushed now gives itself.
    bool idle() const noexcept { return pending_ == 0; }

private:
    char32_t codePoint_ = 0;
    int pending_ = 0;          // continuation bytes the open sequence still needs
    unsigned char low_ = 0x80; // allowed range of the next continuation byte
    unsigned char high_ = 0xBF;
};

// Windows-1254 to UTF-8; the five unassigned bytes become U+FFFD.
std::string utf8FromCp1254(std::string_view cp1254);

// Appends one character (a code point up to U+10FFFF) as UTF-8.
void appendUtf8(std::string& out, char32_t codePoint);

// Looks at a text fed in pieces of any size (a sequence may be split between
// two pieces) and tells whether it starts with the UTF-8 byte-order mark,
// whether it is well-formed UTF-8 as a whole, and whether it holds at least one
// multi-byte sequence. Holds no more than a few bytes of state.
class Utf8Scan {
public:
    void feed(std::string_view piece);

    bool startsWithByteOrderMark() const noexcept { return byteOrderMarkMatched_ == 3; }
    // Well-formed so far and no sequence left open; ask after the last piece.
    bool isWellFormed() const noexcept { return !illFormed_ && pending_ == 0; }
    bool hasMultiByteSequence() const noexcept { return multiByte_; }

    // A text is read as UTF-8 when it starts with the byte-order mark, or
    // when it is well-formed and holds a multi-byte sequence; ask after the
    // last piece.
    bool readsAsUtf8() const noexcept {
        return startsWithByteOrderMark() || (isWellFormed() && hasMultiByteSequence());
    }
    // True once more pieces can no longer change readsAsUtf8(): the text
    // starts with the byte-order mark, or it does not and is ill-formed.
    bool isSettled() const noexcept { return offset_ >= 3 && (startsWithByteOrderMark() || illFormed_); }

private:
    std::uint64_t offset_ = 0;     // bytes fed so far
    int byteOrderMarkMatched_ = 0; // leading bytes that matched EF BB BF
    int pending_ = 0;              // continuation bytes the open sequence still needs
    unsigned char low_ = 0x80;     // allowed range of the next continuation byte
    unsigned char high_ = 0xBF;
    bool illFormed_ = false;
    bool multiByte_ = false;
};

} // namespace tesvira
