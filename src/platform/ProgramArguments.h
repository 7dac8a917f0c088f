#pragma once

#include <string>
#include <vector>

namespace tesvira::platform {

// The program's arguments after its name, UTF-8. POSIX: argv's (UTF-8 on a
// UTF-8 desktop). Windows: from the UTF-16 command line (GetCommandLineW,
// CommandLineToArgvW), since main's argv is in the ANSI code page and loses
// what that cannot write; argc and argv serve only when that fails.
std::vector<std::string> programArguments(int argc, char** argv);

} // namespace tesvira::platform
