#include "ui/TesviraApplication.h"

#include "import/StopRequest.h"
#include "ui/ErrorReport.h"
#include "ui/PasswordStore.h"
#include "ui/ProgramFolder.h"
#include "ui/Settings.h"

#include <QDir>
#include <QFile>
#include <QLibraryInfo>

#include <cstdlib>
#include <utility>

namespace tesvira {

TesviraApplication::TesviraApplication(int& argc, char** argv) : QApplication(argc, argv) {
    setApplicationName(applicationTitle());
    setDesktopFileName(QStringLiteral(TESVIRA_APPLICATION_ID));
}

TesviraApplication::~TesviraApplication() {
    window_.reset();
    client_.reset();
}

bool TesviraApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        reportCurrentException(currentErrorReporter());
        return false;
    }
}

MainWindow* TesviraApplication::startUp(std::optional<std::string> password) {
    translator_ = installQtTranslation();
    const ProgramFolder folder = ProgramFolder::ofThisProgram();
    const std::optional<QString> folderProblem = folder.prepare();
    Settings settings = Settings::load(folder.settingsPath());
    if (folderProblem) settings.problems.prepend(*folderProblem);
    if (!runReported(currentErrorReporter(),
                     [&] { client_ = std::make_unique<FbClient>(settings.clientLibrary); })) {
        return nullptr;
    }
    // Installed after the library, whose own handlers call these in turn.
    installStopSignalHandlers();
    ConnectionSettings connection;
    connection.databasePath = settings.databasePath;
    QString loginHint;
    bool passwordRead = true;
    if (password) {
        connection.password = std::move(*password);
    } else {
        PasswordRead read = PasswordStore::read(QString::fromLatin1(ConnectionSettings::kUserName));
        connection.password = std::move(read.password);
        loginHint = loginRefusalHint(read);
        passwordRead = read.outcome == PasswordRead::Outcome::Read;
    }
    window_ = std::make_unique<MainWindow>(*client_, std::move(connection), nullptr,
                                           QFile::encodeName(folder.stockListPath()).toStdString());
    window_->setListDateOrder(settings.listDateOrder);
    window_->setSettingsProblems(settings.problems);
    window_->setLoginRefusalHint(loginHint);
    // In ~/Tesvira the user cannot guess where the list goes.
    if (folder.installed()) window_->setListFolderShown(QDir::toNativeSeparators(folder.path()).toStdString());
    // Started from the menu, the user has no terminal for --set-password.
    if (!passwordRead) {
        MainWindow* window = window_.get();
        window_->setPasswordRequest(
            {[window](const QString& label) { return askPasswordOnScreen(window, label); },
             [](const std::string& accepted) {
                 return PasswordStore::write(QString::fromLatin1(ConnectionSettings::kUserName), accepted);
             }});
    }
    // Shown before it connects, so that the user sees it do so.
    window_->show();
    window_->startUp();
    return window_.get();
}

int TesviraApplication::runEventLoop() {
    const int status = exec();
    const int signal = stopSignal();
    return signal != 0 ? 128 + signal : status;
}

std::unique_ptr<QTranslator> installQtTranslation() {
    auto translator = std::make_unique<QTranslator>();
    if (!translator->load(QStringLiteral("qtbase_tr"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        return nullptr;
    }
    QCoreApplication::installTranslator(translator.get());
    return translator;
}

bool displayAvailable() {
    for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"}) {
        const char* value = std::getenv(name);
        if (value && *value) return true;
    }
    return false;
}

} // namespace tesvira
