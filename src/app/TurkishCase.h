#pragma once

#include <QString>

namespace tesvira {

// Upper case under Turkish rules, as group names are compared: "i" becomes
// "İ" and "ı" becomes "I"; every other character as QString::toUpper does
// it. QString::toUpper maps both "i" and "ı" to "I", and QLocale's Turkish
// mapping depends on the locale data Qt was built with; this does not.
QString turkishUpper(QString text);

} // namespace tesvira
