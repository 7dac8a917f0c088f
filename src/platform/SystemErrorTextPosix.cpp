/*
 * Turns errno values into text by two routes: strerror_r follows the process locale, strerror_l a
 * C locale object created at the first call and then kept.
 */
#include "platform/SystemErrorText.h"

#include <locale.h>
#include <string.h>

namespace tesvira::platform {

std::string systemErrorText(int code) {
    char buffer[256];
    // GNU strerror_r: returns the text, in buffer or elsewhere.
    return ::strerror_r(code, buffer, sizeof buffer);
}

std::string systemErrorTextInEnglish(int code) {
    static const locale_t cLocale = ::newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    const char* text = cLocale != static_cast<locale_t>(0) ? ::strerror_l(code, cLocale) : nullptr;
    // Null covers both a failed newlocale and a missing text.
    return text != nullptr ? std::string(text) : std::string("unknown error");
}

} // namespace tesvira::platform
