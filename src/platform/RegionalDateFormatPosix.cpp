/*
 * Reads the date format through a temporary locale object, leaving the process's own locale
 * unchanged.
 */
#include "platform/RegionalDateFormat.h"

#include <locale.h>

#include <langinfo.h>

namespace tesvira::platform {

RegionalDateFormat regionalDateFormat() {
    RegionalDateFormat format;
    format.style = RegionalDateFormat::Style::Strftime;
    if (locale_t fromEnvironment = ::newlocale(LC_ALL_MASK, "", static_cast<locale_t>(0))) {
        // Copied into the string before freelocale, which may invalidate the text returned here.
        format.text = ::nl_langinfo_l(D_FMT, fromEnvironment);
        ::freelocale(fromEnvironment);
    } else {
        format.text = ::nl_langinfo(D_FMT);
    }
    return format;
}

} // namespace tesvira::platform
