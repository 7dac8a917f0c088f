#pragma once

namespace tesvira::platform {

// The process takes the user's locale (on POSIX the environment's: LC_ALL,
// LC_*, LANG), so that the operating system's texts (its error messages) are
// in the user's language. A program with a Qt application has it from Qt;
// the command line calls this itself.
void useUserLocale();

} // namespace tesvira::platform
