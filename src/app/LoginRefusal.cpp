#include "app/LoginRefusal.h"

#include "dbaccess/Error.h"

namespace tesvira {

QString loginRefusalHint(const PasswordRead& read) {
    switch (read.outcome) {
    case PasswordRead::Outcome::Read:
        return QStringLiteral("Kimlik Deposundan Okunan SYSDBA Şifresini Sunucu Kabul Etmedi\n"
                              "Doğru Şifreyi tesvira --set-password İle Kaydediniz");
    case PasswordRead::Outcome::NotFound:
        return QStringLiteral("Kimlik Deposunda SYSDBA Şifresi Bulunamadı (Kaydedilmemiş Ya Da Anahtarlık Kilitli)\n"
                              "Şifreyi tesvira --set-password İle Kaydediniz Ya Da Anahtarlığın Kilidini Açınız");
    case PasswordRead::Outcome::StoreUnreachable:
        return QStringLiteral("Kimlik Deposuna Ulaşılamadı (%1)\n"
                              "Masaüstü Oturumunda gnome-keyring Gibi Bir Kimlik Deposu Çalışmalıdır; Kurulu Değilse "
                              "sudo apt install gnome-keyring İle Kurup Oturumu Yeniden Açınız")
            .arg(read.reason);
    }
    return {};
}

void rethrowWithLoginRefusalHint(const QString& hint) {
    try {
        throw;
    } catch (const DbError& error) {
        if (!error.loginRefused() || hint.isEmpty()) throw;
        throw Error((hint + QStringLiteral("\r\n")).toStdString() + error.utf8Text(), TextEncoding::Locale);
    }
}

} // namespace tesvira
