#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tesvira {

// A small INI file, read as it is written (standard C++ only):
//
// - Encoding: UTF-8, with or without the byte-order mark; a file that is not
//   well-formed UTF-8 is Windows-1254 (an ANSI file saved on a Turkish
//   Windows). Names and values come out as UTF-8 either way. A file saved as
//   UTF-16 (byte-order mark, or NUL bytes between its characters) is not read:
//   its one problem says so.
// - Lines end with CRLF, LF or CR. A line whose first character other than
//   spaces and tabs is ";" or "#" is a comment; there are no comments after a
//   value.
// - "[name]" starts a section; "name=value" sets a name in the section above
//   it (outside every section before the first). Names and values are trimmed
//   of spaces and tabs, and names are kept exactly as written.
// - A value is literal: backslashes, ";", "," and quotes inside it stay as
//   they are. Only a value that is wholly in double quotes is unquoted, with
//   the escapes of the INI files that Qt writes (\\ \" \' \? \a \b \f \n \r
//   \t \v, \x and hex digits, \ and octal digits; a backslash before any other
//   character drops both), so that path="C:\\KOVRANT\\ECZANE.FDB" reads
//   C:\KOVRANT\ECZANE.FDB.
// - A name set twice keeps the last value.
// - A line that is none of these is a problem, with its number; so is a value
//   that starts with a quote and does not end with its closing quote. Such a
//   line sets nothing, and after a section line that is not understood the
//   lines up to the next section set nothing either. A quoted value with a
//   backslash that starts no escape ("C:\KOVRANT" reads "C:OVRANT", as Qt
//   reads it) is set, and is a problem too: the backslashes were most
//   likely meant.
struct IniFile {
    enum class Encoding { Utf8, Windows1254, Utf16 };

    struct Entry {
        std::string section; // empty: before the first section
        std::string name;
        std::string value;
        int line = 0;
    };
    struct SectionLine {
        std::string name;
        int line = 0;
    };
    struct Problem {
        enum class Kind {
            Utf16,          // the whole file (line 0); nothing of it is read
            NotUnderstood,  // neither a section, a name=value, a comment nor blank
            QuoteNotClosed, // a value that starts with a quote and does not end with its closing quote
            UnknownEscape,  // a quoted value with a backslash before a character that starts no escape
        };
        Kind kind;
        int line = 0;     // from 1
        std::string text; // the line as read, trimmed (UTF-8)
        std::string name; // QuoteNotClosed, UnknownEscape: the name the line sets
    };

    Encoding encoding = Encoding::Utf8;
    bool byteOrderMark = false;        // the UTF-8 byte-order mark
    std::vector<SectionLine> sections; // every section line understood, in the file's order
    std::vector<Entry> entries;        // every value set, in the file's order (a name set twice twice)
    std::vector<Problem> problems;     // in the file's order

    static IniFile parse(std::string_view bytes);
    // Reads the file at path; nothing when it cannot be read.
    static std::optional<IniFile> read(const std::filesystem::path& path);

    // The entry that gives the name's value in the section (the last one
    // that sets it); nullptr when none does.
    const Entry* find(std::string_view section, std::string_view name) const;
    // The value of find(), empty when there is none.
    std::string value(std::string_view section, std::string_view name) const;
};

} // namespace tesvira
