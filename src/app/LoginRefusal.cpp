#include "app/LoginRefusal.h"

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

namespace {

QString& currentHint() {
    static QString hint;
    return hint;
}

} // namespace

void setLoginRefusalHint(const QString& hint) { currentHint() = hint; }

QString loginRefusalHint() { return currentHint(); }

} // namespace tesvira
