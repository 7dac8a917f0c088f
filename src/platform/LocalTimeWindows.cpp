/*
 * Converts a moment to local calendar fields with localtime_s, giving nothing on failure.
 */
#include "platform/LocalTime.h"

#include <time.h>

namespace tesvira::platform {

std::optional<std::tm> localTime(std::time_t moment) noexcept {
    std::tm local{};
    if (::localtime_s(&local, &moment) != 0) return std::nullopt;
    return local;
}

} // namespace tesvira::platform
