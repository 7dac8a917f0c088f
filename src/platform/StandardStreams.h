#pragma once

namespace tesvira::platform {

// The C runtime's file descriptors of the standard streams, the same on
// every system (platform/Terminal.h takes them).
inline constexpr int kStandardInput = 0;
inline constexpr int kStandardOutput = 1;
inline constexpr int kStandardError = 2;

} // namespace tesvira::platform
