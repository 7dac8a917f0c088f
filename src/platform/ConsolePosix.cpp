#include "platform/Console.h"

namespace tesvira::platform {

void writeText(std::FILE* stream, std::string_view utf8) noexcept {
    if (!utf8.empty()) std::fwrite(utf8.data(), 1, utf8.size(), stream);
    if (stream == stderr) std::fflush(stream);
}

} // namespace tesvira::platform
