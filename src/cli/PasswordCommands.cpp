#include "cli/PasswordCommands.h"

#include "app/CredentialStore.h"
#include "cli/TerminalInput.h"
#include "dbaccess/Database.h"
#include "dbaccess/SecretMemory.h"
#include "platform/StandardStreams.h"

#include <cstdio>

namespace tesvira {
namespace {

void sayStoreWaiting() {
    std::fputs("tesvira: kimlik deposu bekleniyor (bir kilit açma penceresi açık olabilir)...\n", stderr);
    std::fflush(stderr);
}

} // namespace

int setPasswordCommand() {
    const std::string user = ConnectionSettings::kUserName;
    SecretLine password = readSecretLine(platform::kStandardInput, "SYSDBA şifresi: ", Database::kMaxParameterBytes);
    const WipeOnExit wipePassword(password.text);
    if (password.outcome == SecretLine::Outcome::TooLong) {
        std::fprintf(stderr, "tesvira: şifre çok uzun; bağlantı en çok %zu bayt (UTF-8) taşır, şifre kaydedilmedi\n",
                     Database::kMaxParameterBytes);
        return 1;
    }
    if (password.outcome != SecretLine::Outcome::Read || password.text.empty()) {
        std::fputs("tesvira: standart girdide şifre yok; hiçbir şey kaydedilmedi\n", stderr);
        return 1;
    }
    if (const std::optional<std::string> failure =
            credentialStore().write(user, password.text, CredentialStore::kTimeout, sayStoreWaiting)) {
        std::fprintf(stderr, "tesvira: şifre kimlik deposuna kaydedilemedi: %s\n", failure->c_str());
        return 1;
    }
    std::printf("tesvira: %s şifresi kimlik deposuna kaydedildi (hizmet %s)\n", ConnectionSettings::kUserName,
                CredentialStore::kService);
    return 0;
}

int forgetPasswordCommand() {
    const PasswordRemoval removal =
        credentialStore().remove(ConnectionSettings::kUserName, CredentialStore::kTimeout, sayStoreWaiting);
    switch (removal.outcome) {
    case PasswordRemoval::Outcome::Removed:
        std::printf("tesvira: %s şifresi kimlik deposundan silindi (hizmet %s)\n", ConnectionSettings::kUserName,
                    CredentialStore::kService);
        return 0;
    case PasswordRemoval::Outcome::NotStored:
        std::printf("tesvira: kimlik deposunda kayıtlı %s şifresi yok (hizmet %s); silinecek bir şey yok\n",
                    ConnectionSettings::kUserName, CredentialStore::kService);
        return 0;
    case PasswordRemoval::Outcome::Locked:
        // The password stays behind: never a success.
        std::fprintf(stderr,
                     "tesvira: kimlik deposu kilitli; %s şifresi silinemedi (hizmet %s): deponun kilidini açın "
                     "(masaüstü oturumunda oturum açarak ya da bir şifre/anahtar yöneticisiyle) ve tekrar deneyin\n",
                     ConnectionSettings::kUserName, CredentialStore::kService);
        return 1;
    case PasswordRemoval::Outcome::Failed:
        break;
    }
    std::fprintf(stderr, "tesvira: şifre kimlik deposundan silinemedi: %s\n", removal.reason.c_str());
    return 1;
}

} // namespace tesvira
