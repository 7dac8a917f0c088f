#pragma once

#include <string>
#include <vector>

namespace tesvira {

// The program without a window (cli/CommandLineOptions.h): parses the
// arguments, runs what they ask and returns the exit status. Sets the user's
// locale itself where it reads settings, the list or the credential store
// (app/CredentialStore.h: the program's one); never a window.
// argv is the system's; on Windows the arguments are taken from the UTF-16
// command line instead (platform/ProgramArguments.h).
int runCommandLine(int argc, char** argv);
// The same with the arguments after the program's name, UTF-8.
int runCommandLine(const std::vector<std::string>& arguments);

} // namespace tesvira
