#include "platform/UserLocale.h"

namespace tesvira::platform {

// Nothing to take on Windows: the system's texts come in the user's language
// from FormatMessageW (platform/SystemErrorText.h), the date order from the
// regional settings (platform/RegionalDateFormat.h), and the console is
// written in UTF-16 whatever its code page (platform/Console.h). The C
// runtime's locale stays "C" (mingw's msvcrt has no UTF-8 locale).
void useUserLocale() {}

} // namespace tesvira::platform
