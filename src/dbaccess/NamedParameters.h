#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace tesvira {

// SQL text whose named parameters have been turned into the markers the
// client library takes.
struct ParsedSql {
    // The text with "?" in place of every ":NAME".
    std::string text;
    // The names found, upper case (ASCII letters only), each once, in order
    // of first appearance.
    std::vector<std::string> names;
    // For every "?" put into text, in order: the index of its name in names.
    std::vector<std::size_t> positions;
};

// Replaces every ":NAME" outside quotes and comments by "?". A name is a run
// of ASCII letters, digits, '_' and '$' right after the colon; a colon not
// followed by one stays as it is. Text between single quotes or between
// double quotes (a doubled quote closes one quoted part and opens the next),
// after "--" up to the line's end, and between "/*" and "*/" is copied
// unchanged; one left open runs to the end of the text.
ParsedSql parseNamedParameters(std::string_view sql);

} // namespace tesvira
