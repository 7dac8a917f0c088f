#pragma once

#include "app/GroupMemory.h"
#include "dbaccess/FbClient.h"
#include "ui/ErrorBox.h"
#include "ui/MainWindow.h"

#include <QApplication>
#include <QTranslator>

#include <memory>
#include <optional>
#include <string>

namespace tesvira {

// The application object of the window program. Any error that escapes an
// event handler is caught here and shown by the general error report
// (currentErrorReporter()); the program then goes on with the next event.
class TesviraApplication : public QApplication {
    Q_OBJECT
public:
    TesviraApplication(int& argc, char** argv);
    ~TesviraApplication() override;

    bool notify(QObject* receiver, QEvent* event) override;

    // Program start: Qt's own texts in Turkish, then the start that both
    // front ends share (app/ProgramStart.h: the program's folder and its
    // settings, the client library and the stop request's signal handlers,
    // which the window follows, the password from the credential store, or
    // the one given, got another way), then
    // the main window (the list in the program's folder; when no password
    // could be read, asking for one in a dialog should the server refuse
    // the login), shown, with its start-up done (the settings' problems
    // and its errors reported). nullptr, after a report naming the library,
    // when the client library cannot be loaded (the signals then still end
    // the program at once). The window and the library live as long as this
    // object; the window goes first.
    MainWindow* startUp(std::optional<std::string> password = std::nullopt);

    // Runs the event loop until the main window is closed. The exit status is
    // the loop's (0), or 128 + the signal's number when a signal ended the
    // program (143 for SIGTERM, 130 for SIGINT, 129 for SIGHUP), as a shell
    // reports a program that a signal ended.
    int runEventLoop();

private:
    ErrorBox errorBox_;
    std::unique_ptr<QTranslator> translator_;
    std::unique_ptr<FbClient> client_;
    std::unique_ptr<GroupMemory> groupMemory_;
    std::unique_ptr<MainWindow> window_;
};

// Loads and installs Qt's Turkish translation (Debian package
// qt6-translations-l10n), whatever the desktop's language: the program's own
// texts are all Turkish, so Qt's standard texts (the buttons of its boxes)
// must be too. nullptr when the translation is not installed. Uninstalled
// when destroyed.
std::unique_ptr<QTranslator> installQtTranslation();

// Whether Qt can open windows: a platform was named (QT_QPA_PLATFORM) or an
// X11 or Wayland display is set. Without one, Qt would abort.
bool displayAvailable();

} // namespace tesvira
