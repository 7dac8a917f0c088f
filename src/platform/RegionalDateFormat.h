#pragma once

#include <string>

namespace tesvira::platform {

// The desktop's short date format, as its system writes such formats.
struct RegionalDateFormat {
    enum class Style {
        Strftime, // POSIX: "%d.%m.%Y" (nl_langinfo D_FMT)
        Picture,  // Windows: "dd.MM.yyyy"
    };
    Style style = Style::Strftime;
    std::string text;
};

// The format of the locale the environment names (LANG, LC_TIME, LC_ALL),
// whatever the process locale is set to; the process locale's when the
// environment's cannot be made. On Windows the user's short date format
// (GetLocaleInfoEx, LOCALE_SSHORTDATE), a Picture.
RegionalDateFormat regionalDateFormat();

} // namespace tesvira::platform
