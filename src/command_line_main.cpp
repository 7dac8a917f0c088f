// tesvira built without a window (TESVIRA_WINDOW=none): the command line
// alone (cli/), as main.cpp starts it, with no credential store (the password
// comes from --password-file or --password-stdin). Without an option it says
// what is missing, as the command line does.
#include "cli/CommandLine.h"

int main(int argc, char** argv) { return tesvira::runCommandLine(argc, argv); }
