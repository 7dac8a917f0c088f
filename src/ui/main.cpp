// tesvira: completes the stock catalogue of the public payment groups in a
// Kovrant pharmacy database from KAMUSTOK.TXT in the program's folder
// (ProgramFolder: beside the executable when tesvira.ini lies there, else
// ~/Tesvira).
//
//   tesvira                  opens the window
//   tesvira --set-password   reads the database password from standard input
//                            and keeps it in the system's credential store
//   tesvira --import ..., --list-groups ..., --help, --version
//                            the command line, without a window (cli/CommandLine.h)
#include "cli/CommandLine.h"
#include "ui/PasswordStore.h"
#include "ui/TesviraApplication.h"

#include <QCoreApplication>

#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
    if (argc >= 2 && std::strcmp(argv[1], "--set-password") == 0) {
        QCoreApplication app(argc, argv);
        return tesvira::setPasswordCommand();
    }
    if (tesvira::commandLineRequested(argc, argv)) return tesvira::runCommandLine(argc, argv);
    if (!tesvira::displayAvailable()) {
        std::fputs("tesvira: ekran bulunamadı (DISPLAY ayarlı bir masaüstü oturumunda çalıştırın; pencere açmadan çalışmak için: tesvira --help)\n", stderr);
        return 1;
    }
    tesvira::TesviraApplication app(argc, argv);
    tesvira::MainWindow* window = app.startUp();
    if (!window) return 1;
    window->show();
    return app.runEventLoop();
}
