#pragma once

namespace tesvira {

// The program without a window (cli/CommandLineOptions.h): parses the
// arguments, runs what they ask and returns the exit status. Sets the user's
// locale itself where it reads settings, the list or the credential store
// (app/CredentialStore.h: the program's one); never a window.
int runCommandLine(int argc, char** argv);

} // namespace tesvira
