#include "dbaccess/EngineLockFolder.h"

#include "platform/EngineLockChecks.h"
#include "platform/User.h"

#include <cstdlib>
#include <firebird/Interface.h>
#include <mutex>
#include <optional>
#include <string_view>

namespace tesvira {
namespace {

// What mends it for every mode: the shared folder, as the group firebird.
std::string groupRemedy() {
    return "Çözüm: Kullanıcıyı firebird Grubuna Ekleyiniz (sudo adduser " + platform::userName() +
           " firebird) Ve Oturumu Kapatıp Yeniden Açınız";
}

// The user's own lock folder (platform::makeOwnLockFolder). Empty and why
// in reason when it cannot be his.
std::string ownFolder(std::string& reason) {
    const platform::OwnLockFolder own = platform::makeOwnLockFolder("tesvira-firebird");
    using Failure = platform::OwnLockFolder::Failure;
    switch (own.failure) {
    case Failure::None:
        return own.path;
    case Failure::NotMade:
        reason = "Firebird İçin Kilit Klasörü Oluşturulamadı: " + own.path;
        break;
    case Failure::NotOwned:
        reason = "Firebird İçin Kilit Klasörü Başka Bir Kullanıcıya Ait Ya Da Klasör Değil: " + own.path;
        break;
    case Failure::ModeNotFixed:
        reason = "Firebird İçin Kilit Klasörünün İzinleri Düzeltilemedi: " + own.path;
        break;
    }
    return {};
}

bool sameLetters(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

// The engine's ServerMode as its configuration gives it (the same
// configuration the engine reads, through the library's own reader); nothing
// when the library cannot say.
std::optional<std::string> serverMode(platform::LibraryHandle library,
                                      const platform::ClientCallConditions& conditions) {
    using MasterFn = Firebird::IMaster* (*)();
    const auto master = reinterpret_cast<MasterFn>(platform::librarySymbol(library, "fb_get_master_interface"));
    if (!master) return std::nullopt;
    // The library reads its configuration files under the C.UTF-8 thread
    // locale, as for every call (a Turkish locale breaks its reader).
    std::optional<std::string> mode;
    conditions.withLocale([&] {
        Firebird::IMaster* instance = master();
        if (!instance) return;
        if (Firebird::IConfigManager* manager = instance->getConfigManager()) {
            if (Firebird::IFirebirdConf* configuration = manager->getFirebirdConf()) {
                const char* value = configuration->asString(configuration->getKey("ServerMode"));
                mode = value ? value : "";
                configuration->release();
            }
        }
    });
    return mode;
}

// The engine opens database files exclusively: Super (also called
// ThreadedDedicated), which is also what it runs without a setting.
bool exclusive(const std::string& mode) {
    return mode.empty() || sameLetters(mode, "Super") || sameLetters(mode, "ThreadedDedicated");
}

EngineLockFolder chooseNow(platform::LibraryHandle library, const platform::ClientCallConditions& conditions) {
    EngineLockFolder choice;
    const char* set = std::getenv("FIREBIRD_LOCK");
    if ((set && *set) || platform::runsAsAdministrator() ||
        platform::sharedLockFolderUsable(EngineLockFolder::kSharedFolder, "firebird"))
        return choice;
    std::string reason;
    const std::string folder = ownFolder(reason);
    if (folder.empty()) {
        choice.refusal = "Firebird'ün Ortak Kilit Klasörü " + std::string(EngineLockFolder::kSharedFolder) +
                         " Bu Kullanıcıya Kapalı Ve " + reason + "\r\n" + groupRemedy();
        return choice;
    }
    // Before the library reads its configuration, which fixes the folder.
    platform::setEnvironmentVariable("FIREBIRD_LOCK", folder);
    choice.privateFolder = folder;
    const std::optional<std::string> mode = serverMode(library, conditions);
    if (!mode || !exclusive(*mode)) {
        choice.refusal = "Firebird'ün Ortak Kilit Klasörü " + std::string(EngineLockFolder::kSharedFolder) +
                         " Bu Kullanıcıya Kapalı Ve Firebird Motoru " + (mode ? *mode : std::string("Bilinmeyen")) +
                         " Kipinde Çalışıyor (firebird.conf: ServerMode): Bu Kipte Veritabanı Dosyası Yalnızca Ortak "
                         "Kilit Klasörüyle Güvenle Açılabilir\r\n" +
                         groupRemedy();
    }
    return choice;
}

} // namespace

const EngineLockFolder& EngineLockFolder::choose(platform::LibraryHandle library,
                                                 const platform::ClientCallConditions& conditions) {
    static std::once_flag once;
    static EngineLockFolder choice;
    std::call_once(once, [&] { choice = chooseNow(library, conditions); });
    return choice;
}

} // namespace tesvira
