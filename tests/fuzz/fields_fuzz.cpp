// Feeds arbitrary text to the number and date conversions under every date
// order and a current year taken from the input.
#include "fuzz/FieldInvariants.h"

#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    const int currentYear = 1900 + (data[0] | (data[1] << 8)) % 8000;
    const std::string_view text(reinterpret_cast<const char*>(data + 2), size - 2);
    tesvira::fuzz::checkNumber(text);
    tesvira::fuzz::checkDate(text, currentYear);
    return 0;
}
