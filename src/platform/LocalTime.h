#pragma once

#include <ctime>
#include <optional>

namespace tesvira::platform {

// The moment as the computer's clock shows it (its time zone); nothing when
// the system cannot say.
std::optional<std::tm> localTime(std::time_t moment) noexcept;

} // namespace tesvira::platform
