/*
 * Words the Turkish hints for a login the server refused, one function for each way the password
 * was obtained, and keeps one current hint for the whole program. The functions that word a hint
 * do not store it: the caller passes the text to setLoginRefusalHint, and loginRefusalHint without
 * arguments returns it later.
 */
#include "app/LoginRefusal.h"

namespace tesvira {

std::string loginRefusalHint(const PasswordRead& read) {
    switch (read.outcome) {
    case PasswordRead::Outcome::Read:
        return "Kimlik Deposundan Okunan SYSDBA Şifresini Sunucu Kabul Etmedi\n"
               "Doğru Şifreyi tesvira --set-password İle Kaydediniz";
    case PasswordRead::Outcome::NotFound:
        return "Kimlik Deposunda SYSDBA Şifresi Bulunamadı (Kaydedilmemiş Ya Da Kimlik Deposu Kilitli)\n"
               "Şifreyi tesvira --set-password İle Kaydediniz Ya Da Kimlik Deposunun Kilidini Açınız";
    case PasswordRead::Outcome::StoreUnreachable:
        // The only outcome whose text includes read.reason.
        return "Kimlik Deposuna Ulaşılamadı (" + read.reason +
               ")\n"
               "Masaüstü Oturumunda gnome-keyring Gibi Bir Kimlik Deposu Çalışmalıdır; Kurulu Değilse "
               "sudo apt install gnome-keyring İle Kurup Oturumu Yeniden Açınız\n"
               "Kimlik Deposu Olmayan Bir Oturumda (SSH Gibi) Komut Satırına Şifre --password-file "
               "Ya Da --password-stdin İle Verilebilir";
    }
    // Reached only if outcome holds none of the values listed above.
    return {};
}

std::string passwordFileRefusalHint(const std::string& path) {
    return "--password-file İle Verilen Dosyadaki SYSDBA Şifresini Sunucu Kabul Etmedi: " + path +
           "\n"
           "Dosyanın İlk Satırına Doğru Şifreyi Yazınız";
}

std::string standardInputRefusalHint() {
    return "--password-stdin İle Standart Girdiden Okunan SYSDBA Şifresini Sunucu Kabul Etmedi";
}

namespace {

std::string& currentHint() {
    // Built on first use, so it is ready even for calls made during static initialisation.
    static std::string hint;
    return hint;
}

} // namespace

void setLoginRefusalHint(const std::string& hint) { currentHint() = hint; }

std::string loginRefusalHint() { return currentHint(); }

} // namespace tesvira
