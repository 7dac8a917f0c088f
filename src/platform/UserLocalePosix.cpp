/*
 * Sets all locale categories at once, for the whole process.
 */
#include "platform/UserLocale.h"

#include <clocale>

namespace tesvira::platform {

void useUserLocale() { std::setlocale(LC_ALL, ""); }

} // namespace tesvira::platform
