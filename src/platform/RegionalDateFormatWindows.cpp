#include "platform/RegionalDateFormat.h"
#include "platform/WindowsText.h"

#include <windows.h>

namespace tesvira::platform {

// The user's short date format from his regional settings (Control Panel),
// a picture such as "dd.MM.yyyy"; empty when Windows gives none.
RegionalDateFormat regionalDateFormat() {
    RegionalDateFormat format;
    format.style = RegionalDateFormat::Style::Picture;
    wchar_t picture[LOCALE_NAME_MAX_LENGTH * 2];
    const int length =
        ::GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, LOCALE_SSHORTDATE, picture, sizeof picture / sizeof picture[0]);
    if (length > 1)
        format.text = windows::utf8FromWide(std::wstring_view(picture, static_cast<std::size_t>(length - 1)));
    return format;
}

} // namespace tesvira::platform
