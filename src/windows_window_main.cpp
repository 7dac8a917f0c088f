// tesvira.exe, the Windows window program: the tool's window in plain Win32
// (win32window/), with the password kept in Windows' Credential Manager
// (wincred/). The program's folder is the Windows one (app/ProgramFolder:
// beside the .exe when tesvira.ini or KAMUSTOK.TXT lies there, else
// Documents\Tesvira). The command line is tesvira.com's; this program reads
// no arguments.
#include "app/CredentialStore.h"
#include "app/ErrorReport.h"
#include "app/GroupMemory.h"
#include "app/LoginRefusal.h"
#include "app/ProgramStart.h"
#include "win32window/Boxes.h"
#include "win32window/MainWindow.h"
#include "win32window/Win32.h"
#include "wincred/CredentialManagerStore.h"

#include <commctrl.h>
#include <memory>

namespace {

const char* const kStoredPasswordRefusedLabel =
    "Sunucu Kimlik Deposundaki SYSDBA Şifresini Kabul Etmedi, Doğru Şifreyi Giriniz:";

// The start that the Linux window has too (ui/TesviraApplication): the
// program's folder and its settings, the client library and the stop
// request's handlers, the password from Credential Manager, then the window,
// shown, with its start-up done (the settings' problems and its errors
// reported); then its messages until it closes. 1 after a report naming the
// library when the client library cannot be loaded.
int runWindowProgram() {
    const tesvira::ProgramStart start = tesvira::ProgramStart::inProgramFolder();
    std::unique_ptr<tesvira::FbClient> client;
    if (!tesvira::runReported(tesvira::currentErrorReporter(), [&] { client = start.loadClient(); })) return 1;
    tesvira::ConnectionSettings connection = start.connection(tesvira::AccessMode::ReadWrite);
    tesvira::StoredPassword stored = tesvira::readStoredPassword();
    connection.password = std::move(stored.read.password);
    const bool storedRead = stored.read.outcome == tesvira::PasswordRead::Outcome::Read;

    // Before the window, whose presenter refers to it until it is gone.
    tesvira::GroupMemory groupMemory(start.stateFilePath());
    auto window = std::make_unique<tesvira::win32::MainWindow>(*client, std::move(connection), start.stockListFolder());
    tesvira::MainPresenter& presenter = window->presenter();
    presenter.setListDateOrder(start.settings().listDateOrder);
    presenter.setSettingsProblems(start.problems(), start.settings().databasePathUsable);
    presenter.setSettingsSource([] {
        const tesvira::ProgramStart again = tesvira::ProgramStart::inProgramFolder();
        return tesvira::MainPresenter::SettingsReading{again.settings().databasePath,
                                                       again.settings().databasePathUsable, again.problems()};
    });
    presenter.setGroupMemory(&groupMemory);
    tesvira::setLoginRefusalHint(stored.loginRefusalHint);
    // In Documents\Tesvira the user cannot guess where the list goes.
    presenter.setListFolderShown(start.listFolderShown());
    // Started from the Start menu, the user has no console for
    // --set-password: when the server refuses the stored password, or none
    // was stored, the window asks for it, and the one the server accepts is
    // stored in its place.
    presenter.setPasswordRequest(tesvira::MainPresenter::PasswordRequest{
        [](const std::string& accepted) {
            return tesvira::credentialStore().write(tesvira::ConnectionSettings::kUserName, accepted);
        },
        storedRead ? kStoredPasswordRefusedLabel : ""});
    // Shown before it connects, so that the user sees it do so.
    window->show();
    presenter.startUp();
    const int status = window->runEventLoop();
    // The session ends with the window's presenter (committed, detached).
    window.reset();
    return status;
}

} // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    static tesvira::CredentialManagerStore credentials;
    tesvira::setCredentialStore(&credentials);
    // Errors that nothing catches go to the error box.
    static tesvira::win32::ErrorBox errorBox;
    tesvira::setDefaultErrorReporter(&errorBox);
    INITCOMMONCONTROLSEX controls{sizeof(controls), ICC_STANDARD_CLASSES | ICC_PROGRESS_CLASS | ICC_BAR_CLASSES};
    ::InitCommonControlsEx(&controls);
    int status = 1;
    tesvira::runReported(tesvira::currentErrorReporter(), [&] { status = runWindowProgram(); });
    tesvira::setDefaultErrorReporter(nullptr);
    return status;
}
