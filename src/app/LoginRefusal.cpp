/*
 * Words the Turkish hints for a refused login and keeps the one that applies to this program run.
 * The front end picks a text by where the password came from and stores it with
 * setLoginRefusalHint; the overload without arguments later returns it to the error report.
 */
#include "app/LoginRefusal.h"

namespace tesvira {

QString loginRefusalHint(const PasswordRead& read) {
    // Without a default, the compiler can warn when a new outcome has no text here.
    switch (read.outcome) {
    case PasswordRead::Outcome::Read:
        return QStringLiteral(
            "Kimlik Deposundan Okunan SYSDBA Şifresini Sunucu Kabul Etmedi\n"
            "Doğru Şifreyi tesvira --set-password İle Kaydediniz");
    case PasswordRead::Outcome::NotFound:
        return QStringLiteral(
            "Kimlik Deposunda SYSDBA Şifresi Bulunamadı (Kaydedilmemiş Ya Da Kimlik Deposu Kilitli)\n"
            "Şifreyi tesvira --set-password İle Kaydediniz Ya Da Kimlik Deposunun Kilidini Açınız");
    case PasswordRead::Outcome::StoreUnreachable:
        return QStringLiteral(
                   "Kimlik Deposuna Ulaşılamadı (%1)\n"
                   "Masaüstü Oturumunda gnome-keyring Gibi Bir Kimlik Deposu Çalışmalıdır; Kurulu Değilse "
                   "sudo apt install gnome-keyring İle Kurup Oturumu Yeniden Açınız\n"
                   "Kimlik Deposu Olmayan Bir Oturumda (SSH Gibi) Komut Satırına Şifre --password-file "
                   "Ya Da --password-stdin İle Verilebilir")
            .arg(read.reason);
    }
    // Reached only for a value outside the named outcomes; the empty text means no hint.
    return {};
}

QString passwordFileRefusalHint(const QString& path) {
    return QStringLiteral(
               "--password-file İle Verilen Dosyadaki SYSDBA Şifresini Sunucu Kabul Etmedi: %1\n"
               "Dosyanın İlk Satırına Doğru Şifreyi Yazınız")
        .arg(path);
}

QString standardInputRefusalHint() {
    return QStringLiteral("--password-stdin İle Standart Girdiden Okunan SYSDBA Şifresini Sunucu Kabul Etmedi");
}

namespace {

// Setter and getter share this one string, created empty on first use.
QString& currentHint() {
    static QString hint;
    return hint;
}

} // namespace

void setLoginRefusalHint(const QString& hint) { currentHint() = hint; }

QString loginRefusalHint() { return currentHint(); }

} // namespace tesvira
