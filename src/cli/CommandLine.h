#pragma once

namespace tesvira {

// The program without a window (cli/CommandLineOptions.h): parses the
// arguments, runs what they ask and returns the exit status. Creates its own
// QCoreApplication (settings and the credential store need one), never a
// window.
int runCommandLine(int argc, char** argv);

} // namespace tesvira
