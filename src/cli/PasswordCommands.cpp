/*
 * Stores the database password in the credential store or removes it, and turns the outcome into a
 * message and an exit status. Both commands use the same user name and time limit and pass
 * sayStoreWaiting for the store to call. Results go to standard output with status 0, failures to
 * standard error with status 1.
 */
#include "cli/PasswordCommands.h"

#include "app/CredentialStore.h"
#include "cli/TerminalInput.h"
#include "dbaccess/Database.h"
#include "dbaccess/SecretMemory.h"
#include "platform/Console.h"
#include "platform/StandardStreams.h"

#include <cstdio>

namespace tesvira {
namespace {

void sayStoreWaiting() {
    platform::writeErr("tesvira: kimlik deposu bekleniyor (bir kilit açma penceresi açık olabilir)...\n");
}

} // namespace

int setPasswordCommand() {
    const std::string user = ConnectionSettings::kUserName;
    SecretLine password = readSecretLine(platform::kStandardInput, "SYSDBA şifresi: ", Database::kMaxParameterBytes);
    // Set up right after the read, so that its destructor runs on every return below, the early
    // ones included.
    const WipeOnExit wipePassword(password.text);
    // Tested before the general check, which would also catch this outcome but report that no
    // password was given.
    if (password.outcome == SecretLine::Outcome::TooLong) {
        platform::writeErr("tesvira: şifre çok uzun; bağlantı en çok " + std::to_string(Database::kMaxParameterBytes) +
                           " bayt (UTF-8) taşır, şifre kaydedilmedi\n");
        return 1;
    }
    // Enter alone reads successfully as an empty line, so the text is tested as well as the
    // outcome. An empty password never reaches the store.
    if (password.outcome != SecretLine::Outcome::Read || password.text.empty()) {
        platform::writeErr("tesvira: standart girdide şifre yok; hiçbir şey kaydedilmedi\n");
        return 1;
    }
    // write returns a reason only when it fails; an empty optional means the password was stored.
    if (const std::optional<std::string> failure =
            credentialStore().write(user, password.text, CredentialStore::kTimeout, sayStoreWaiting)) {
        platform::writeErr("tesvira: şifre kimlik deposuna kaydedilemedi: " + *failure + "\n");
        return 1;
    }
    platform::writeOut(std::string("tesvira: ") + ConnectionSettings::kUserName +
                       " şifresi kimlik deposuna kaydedildi (hizmet " + CredentialStore::kService + ")\n");
    return 0;
}

int forgetPasswordCommand() {
    const PasswordRemoval removal =
        credentialStore().remove(ConnectionSettings::kUserName, CredentialStore::kTimeout, sayStoreWaiting);
    switch (removal.outcome) {
    case PasswordRemoval::Outcome::Removed:
        platform::writeOut(std::string("tesvira: ") + ConnectionSettings::kUserName +
                           " şifresi kimlik deposundan silindi (hizmet " + CredentialStore::kService + ")\n");
        return 0;
    // Nothing to remove counts as success, so the command can be repeated: a first run that
    // removes the password and a second that finds none both return 0.
    case PasswordRemoval::Outcome::NotStored:
        platform::writeOut(std::string("tesvira: kimlik deposunda kayıtlı ") + ConnectionSettings::kUserName +
                           " şifresi yok (hizmet " + CredentialStore::kService + "); silinecek bir şey yok\n");
        return 0;
    case PasswordRemoval::Outcome::Locked:
        // The password stays behind: never a success.
        platform::writeErr(std::string("tesvira: kimlik deposu kilitli; ") + ConnectionSettings::kUserName +
                           " şifresi silinemedi (hizmet " + CredentialStore::kService +
                           "): deponun kilidini açın (masaüstü oturumunda oturum açarak ya da bir şifre/anahtar "
                           "yöneticisiyle) ve tekrar deneyin\n");
        return 1;
    // Leaves the switch for the general message below, the one that carries the store's own
    // reason.
    case PasswordRemoval::Outcome::Failed:
        break;
    }
    platform::writeErr("tesvira: şifre kimlik deposundan silinemedi: " + removal.reason + "\n");
    return 1;
}

} // namespace tesvira
