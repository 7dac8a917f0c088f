/*
 * Defaults both members, so handle_ stays null and held() gives false.
 */
#include "platform/RunningMarker.h"

namespace tesvira::platform {

RunningMarker::RunningMarker() noexcept = default;

RunningMarker::~RunningMarker() = default;

} // namespace tesvira::platform
