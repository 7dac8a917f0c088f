#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tesvira {

// The backslash escapes of Qt's INI form, which both tesvira.ini's quoted
// values (app/IniFile) and the group memory's file (app/GroupMemory) keep:
// \a \b \f \n \r \t \v \' \" \? \\, \x and hex digits, \ and octal digits
// (one UTF-16 code unit each, kept to 16 bits).

// The UTF-16 code units that escapes give, written out as UTF-8: a surrogate
// pair becomes its character, a surrogate alone U+FFFD.
class CodeUnitWriter {
public:
    explicit CodeUnitWriter(std::string& out) : out_(out) {}
    void unit(char16_t u);
    // Before any character that is not an escape, and at the end.
    void flush();

private:
    std::string& out_;
    char16_t high_ = 0;
};

// The value of a hex digit; -1 for any other character.
int hexDigit(char c);

// Reads the escape whose backslash stands just before text[at] (at <
// text.size(), UTF-8 text): writes what it gives to units and returns where
// the text goes on. \x without a hex digit gives nothing; a character that
// starts no escape is dropped, all of it, as Qt reads it, and unknown is set.
std::size_t readEscape(std::string_view text, std::size_t at, CodeUnitWriter& units, bool& unknown);

} // namespace tesvira
