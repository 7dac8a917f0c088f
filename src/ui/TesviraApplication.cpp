#include "ui/TesviraApplication.h"

#include "app/CredentialStore.h"
#include "app/ErrorReport.h"
#include "app/GroupMemory.h"
#include "app/LoginRefusal.h"
#include "app/ProgramStart.h"
#include "import/StopRequest.h"
#include "ui/ErrorBox.h"
#include "ui/PasswordDialog.h"

#include <QLibraryInfo>

#include <cstdlib>
#include <utility>

namespace tesvira {
namespace {

const char* const kStoredPasswordRefusedLabel =
    "Sunucu Kimlik Deposundaki SYSDBA Şifresini Kabul Etmedi, Doğru Şifreyi Giriniz:";

QStringList lines(const std::vector<std::string>& texts) {
    QStringList shown;
    for (const std::string& text : texts) shown << QString::fromStdString(text);
    return shown;
}

} // namespace

TesviraApplication::TesviraApplication(int& argc, char** argv) : QApplication(argc, argv) {
    setApplicationName(QString::fromStdString(applicationTitle()));
    setDesktopFileName(QStringLiteral(TESVIRA_APPLICATION_ID));
    // Errors that nothing catches go to the error box.
    setDefaultErrorReporter(&errorBox_);
}

TesviraApplication::~TesviraApplication() {
    window_.reset();
    groupMemory_.reset();
    client_.reset();
    setDefaultErrorReporter(nullptr);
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
    const ProgramStart start = ProgramStart::inProgramFolder();
    if (!runReported(currentErrorReporter(), [&] { client_ = start.loadClient(); })) return nullptr;
    ConnectionSettings connection = start.connection(AccessMode::ReadWrite);
    std::string loginHint;
    // Whether the password comes from the credential store, and whether one
    // was read there.
    bool fromStore = false;
    bool storedRead = false;
    if (password) {
        connection.password = std::move(*password);
    } else {
        StoredPassword stored = readStoredPassword();
        connection.password = std::move(stored.read.password);
        loginHint = stored.loginRefusalHint;
        fromStore = true;
        storedRead = stored.read.outcome == PasswordRead::Outcome::Read;
    }
    window_ = std::make_unique<MainWindow>(*client_, std::move(connection), start.stockListFolder());
    window_->setListDateOrder(start.settings().listDateOrder);
    window_->setSettingsProblems(lines(start.problems()), start.settings().databasePathUsable);
    window_->setSettingsSource([] {
        const ProgramStart again = ProgramStart::inProgramFolder();
        return MainWindow::SettingsReading{again.settings().databasePath, again.settings().databasePathUsable,
                                           lines(again.problems())};
    });
    groupMemory_ = std::make_unique<GroupMemory>(start.stateFilePath());
    window_->setGroupMemory(groupMemory_.get());
    setLoginRefusalHint(loginHint);
    // In ~/Tesvira the user cannot guess where the list goes.
    window_->setListFolderShown(start.listFolderShown());
    // Started from the menu, the user has no terminal for --set-password:
    // when the server refuses the password of the credential store, or when
    // none could be read there, the window asks for it, and the one that the
    // server accepts replaces what was stored.
    if (fromStore) {
        MainWindow* window = window_.get();
        window_->setPasswordRequest({[window](const QString& label) { return askPasswordOnScreen(window, label); },
                                     [](const std::string& accepted) {
                                         const std::optional<std::string> problem =
                                             credentialStore().write(ConnectionSettings::kUserName, accepted);
                                         return problem ? std::optional<QString>(QString::fromStdString(*problem))
                                                        : std::nullopt;
                                     },
                                     storedRead ? QString::fromUtf8(kStoredPasswordRefusedLabel) : QString()});
    }
    // Shown before it connects, so that the user sees it do so.
    window_->show();
    window_->startUp();
    return window_.get();
}

int TesviraApplication::runEventLoop() {
    const int status = exec();
    const std::optional<StopSignal> signal = stopSignal();
    return signal ? signal->exitStatus : status;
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
