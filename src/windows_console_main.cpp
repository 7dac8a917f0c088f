// tesvira.com, the Windows console program: the command line (cli/), with
// the password kept in Windows' Credential Manager (wincred/).
#include "app/CredentialStore.h"
#include "cli/CommandLine.h"
#include "platform/RunningMarker.h"
#include "wincred/CredentialManagerStore.h"

int main(int argc, char** argv) {
    const tesvira::platform::RunningMarker running; // the installer refuses while it is held
    static tesvira::CredentialManagerStore credentials;
    tesvira::setCredentialStore(&credentials);
    return tesvira::runCommandLine(argc, argv);
}
