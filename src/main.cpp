// tesvira: completes the stock catalogue of the public payment groups in a
// Kovrant pharmacy database from KAMUSTOK.TXT in the program's folder
// (app/ProgramFolder: beside the executable when tesvira.ini lies there, else
// ~/Tesvira). The one place that knows both front ends:
//
//   tesvira                  the window (ui/)
//   tesvira --import ..., --list-groups ..., --set-password, --help, --version
//                            the command line, without a window (cli/)
#include "app/CredentialStore.h"
#include "cli/CommandLine.h"
#include "cli/CommandLineOptions.h"
#include "keychain/KeychainStore.h"
#include "ui/TesviraApplication.h"

#include <cstdio>

int main(int argc, char** argv) {
    // The password's store on this desktop: the Secret Service.
    tesvira::KeychainStore keychain;
    tesvira::setCredentialStore(&keychain);
    if (tesvira::commandLineRequested(argc, argv)) return tesvira::runCommandLine(argc, argv);
    if (!tesvira::displayAvailable()) {
        std::fputs(
            "tesvira: ekran bulunamadı (DISPLAY ayarlı bir masaüstü oturumunda çalıştırın; pencere açmadan "
            "çalışmak için: tesvira --help)\n",
            stderr);
        return 1;
    }
    tesvira::TesviraApplication app(argc, argv);
    tesvira::MainWindow* window = app.startUp();
    if (!window) return 1;
    window->show();
    return app.runEventLoop();
}
