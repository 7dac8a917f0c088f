#include "dbaccess/ServerVersion.h"

#include <ibase.h>

#include <charconv>

namespace tesvira {
namespace {

// "...-V<major>.<minor>...": the numbers after the platform's prefix.
std::optional<ServerVersion> fromLine(std::string_view line) {
    const std::size_t marker = line.find("-V");
    if (marker == std::string_view::npos) return std::nullopt;
    ServerVersion version;
    const char* end = line.data() + line.size();
    const char* at = line.data() + marker + 2;
    auto [afterMajor, majorError] = std::from_chars(at, end, version.major);
    if (majorError != std::errc() || afterMajor == end || *afterMajor != '.') return std::nullopt;
    auto [afterMinor, minorError] = std::from_chars(afterMajor + 1, end, version.minor);
    if (minorError != std::errc()) return std::nullopt;
    version.text = std::string(line);
    return version;
}

} // namespace

std::optional<ServerVersion> serverVersionFromInfo(std::string_view answer) {
    // item, its length in two bytes (little-endian), then the count of lines
    // and each line as a length byte and its text.
    if (answer.size() < 4 || static_cast<unsigned char>(answer[0]) != isc_info_firebird_version) return std::nullopt;
    const std::size_t length =
        static_cast<unsigned char>(answer[1]) | (static_cast<std::size_t>(static_cast<unsigned char>(answer[2])) << 8);
    if (length < 2 || answer.size() < 3 + length) return std::nullopt;
    const std::string_view item = answer.substr(3, length);
    if (static_cast<unsigned char>(item[0]) == 0) return std::nullopt;
    const std::size_t lineLength = static_cast<unsigned char>(item[1]);
    if (item.size() < 2 + lineLength) return std::nullopt;
    return fromLine(item.substr(2, lineLength));
}

} // namespace tesvira
