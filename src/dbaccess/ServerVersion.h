#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tesvira {

// The Firebird version of the engine that serves an attachment, as the
// client's isc_info_firebird_version tells it ("WI-V2.5.9.27139 Firebird
// 2.5": the engine's line first, then one per layer between).
struct ServerVersion {
    int major = 0;
    int minor = 0;
    std::string text; // the engine's line as told

    // The oldest engine the Windows program attaches to: the path, user and
    // password it sends as UTF-8 (isc_dpb_utf8_filename) are read so from
    // Firebird 2.5 on.
    static constexpr int kMinimumMajor = 2;
    static constexpr int kMinimumMinor = 5;
    bool olderThanMinimum() const { return major < kMinimumMajor || (major == kMinimumMajor && minor < kMinimumMinor); }
};

// Reads the answer to an isc_database_info call that asked for
// isc_info_firebird_version; nothing when the answer has no such item (an
// engine that does not know it) or no version in its first line.
std::optional<ServerVersion> serverVersionFromInfo(std::string_view answer);

} // namespace tesvira
