#include "ui/TesviraApplication.h"

#include "app/CredentialStore.h"
#include "app/ErrorReport.h"
#include "app/GroupMemory.h"
#include "app/LoginRefusal.h"
#include "app/ProgramStart.h"
#include "import/StopRequest.h"
#include "ui/ErrorBox.h"

#include <QLibraryInfo>

#include <cstdlib>
#include <utility>

namespace tesvira {
namespace {

const char* const kStoredPasswordRefusedLabel =
    "Sunucu Kimlik Deposundaki SYSDBA Şifresini Kabul Etmedi, Doğru Şifreyi Giriniz:";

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
    MainPresenter& presenter = window_->presenter();
    presenter.setListDateOrder(start.settings().listDateOrder);
    presenter.setSettingsProblems(start.problems(), start.settings().databasePathUsable);
    presenter.setSettingsSource([] {
        const ProgramStart again = ProgramStart::inProgramFolder();
        return MainPresenter::SettingsReading{again.settings().databasePath, again.settings().databasePathUsable,
                                              again.problems()};
    });
    groupMemory_ = std::make_unique<GroupMemory>(start.stateFilePath());
    presenter.setGroupMemory(groupMemory_.get());
    setLoginRefusalHint(loginHint);
    // In ~/Tesvira the user cannot guess where the list goes.
    presenter.setListFolderShown(start.listFolderShown());
    // Started from the menu, the user has no terminal for --set-password:
    // when the server refuses the password of the credential store, or when
    // none could be read there, the window asks for it, and the one that the
    // server accepts replaces what was stored.
    if (fromStore) {
        presenter.setPasswordRequest(MainPresenter::PasswordRequest{[](const std::string& accepted) {
                                                                        return credentialStore().write(
                                                                            ConnectionSettings::kUserName, accepted);
                                                                    },
                                                                    storedRead ? kStoredPasswordRefusedLabel : ""});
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
