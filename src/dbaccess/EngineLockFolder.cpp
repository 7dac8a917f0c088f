#include "dbaccess/EngineLockFolder.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <firebird/Interface.h>
#include <grp.h>
#include <mutex>
#include <optional>
#include <pwd.h>
#include <string_view>
#include <vector>

namespace tesvira {
namespace {

std::string userName() {
    if (const passwd* entry = ::getpwuid(::geteuid())) return entry->pw_name;
    return std::to_string(::geteuid());
}

// What mends it for every mode: the shared folder, as the group firebird.
std::string groupRemedy() {
    return "Çözüm: Kullanıcıyı firebird Grubuna Ekleyiniz (sudo adduser " + userName() +
           " firebird) Ve Oturumu Kapatıp Yeniden Açınız";
}

bool inGroup(gid_t group) {
    if (::getegid() == group) return true;
    const int count = ::getgroups(0, nullptr);
    if (count <= 0) return false;
    std::vector<gid_t> groups(static_cast<std::size_t>(count));
    const int got = ::getgroups(count, groups.data());
    for (int i = 0; i < got; ++i) {
        if (groups[static_cast<std::size_t>(i)] == group) return true;
    }
    return false;
}

bool mayUse(const std::string& path, int mode) { return ::faccessat(AT_FDCWD, path.c_str(), mode, AT_EACCESS) == 0; }

// The engine can use the shared folder: it may enter it and make files in it
// and open its init file; or, where there is none yet, it makes one for the
// group firebird, which this user is in.
bool sharedFolderUsable() {
    const std::string folder = EngineLockFolder::kSharedFolder;
    struct stat status {};
    if (::stat(folder.c_str(), &status) != 0) {
        if (errno != ENOENT) return false;
        const group* firebird = ::getgrnam("firebird");
        return firebird && inGroup(firebird->gr_gid);
    }
    if (!S_ISDIR(status.st_mode) || !mayUse(folder, R_OK | W_OK | X_OK)) return false;
    const std::string init = folder + "/fb_init";
    return ::access(init.c_str(), F_OK) != 0 || mayUse(init, R_OK | W_OK);
}

// The user's own lock folder: in his runtime folder when he has one, else in
// /tmp under his user id. Empty and why in reason when it cannot be his.
std::string ownFolder(std::string& reason) {
    const uid_t uid = ::geteuid();
    std::string folder;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    struct stat status {};
    if (runtime && runtime[0] == '/' && ::stat(runtime, &status) == 0 && S_ISDIR(status.st_mode) &&
        status.st_uid == uid) {
        folder = std::string(runtime) + "/tesvira-firebird";
    } else {
        folder = "/tmp/tesvira-firebird-" + std::to_string(uid);
    }
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        reason = "Firebird İçin Kilit Klasörü Oluşturulamadı: " + folder;
        return {};
    }
    // Never a folder that another user made (or a link he put there): his
    // files in it could change this engine's locks.
    if (::lstat(folder.c_str(), &status) != 0 || !S_ISDIR(status.st_mode) || status.st_uid != uid) {
        reason = "Firebird İçin Kilit Klasörü Başka Bir Kullanıcıya Ait Ya Da Klasör Değil: " + folder;
        return {};
    }
    if ((status.st_mode & 077) != 0 && ::chmod(folder.c_str(), 0700) != 0) {
        reason = "Firebird İçin Kilit Klasörünün İzinleri Düzeltilemedi: " + folder;
        return {};
    }
    return folder;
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
std::optional<std::string> serverMode(void* library, locale_t clientLocale) {
    using MasterFn = Firebird::IMaster* (*)();
    const auto master = reinterpret_cast<MasterFn>(::dlsym(library, "fb_get_master_interface"));
    if (!master) return std::nullopt;
    // The library reads its configuration files under the C.UTF-8 thread
    // locale, as for every call (a Turkish locale breaks its reader).
    const locale_t previous = ::uselocale(clientLocale);
    std::optional<std::string> mode;
    if (Firebird::IMaster* instance = master()) {
        if (Firebird::IConfigManager* manager = instance->getConfigManager()) {
            if (Firebird::IFirebirdConf* configuration = manager->getFirebirdConf()) {
                const char* value = configuration->asString(configuration->getKey("ServerMode"));
                mode = value ? value : "";
                configuration->release();
            }
        }
    }
    ::uselocale(previous);
    return mode;
}

// The engine opens database files exclusively: Super (also called
// ThreadedDedicated), which is also what it runs without a setting.
bool exclusive(const std::string& mode) {
    return mode.empty() || sameLetters(mode, "Super") || sameLetters(mode, "ThreadedDedicated");
}

EngineLockFolder chooseNow(void* library, locale_t clientLocale) {
    EngineLockFolder choice;
    const char* set = std::getenv("FIREBIRD_LOCK");
    if ((set && *set) || ::geteuid() == 0 || sharedFolderUsable()) return choice;
    std::string reason;
    const std::string folder = ownFolder(reason);
    if (folder.empty()) {
        choice.refusal = "Firebird'ün Ortak Kilit Klasörü " + std::string(EngineLockFolder::kSharedFolder) +
                         " Bu Kullanıcıya Kapalı Ve " + reason + "\r\n" + groupRemedy();
        return choice;
    }
    // Before the library reads its configuration, which fixes the folder.
    ::setenv("FIREBIRD_LOCK", folder.c_str(), 1);
    choice.privateFolder = folder;
    const std::optional<std::string> mode = serverMode(library, clientLocale);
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

const EngineLockFolder& EngineLockFolder::choose(void* library, locale_t clientLocale) {
    static std::once_flag once;
    static EngineLockFolder choice;
    std::call_once(once, [&] { choice = chooseNow(library, clientLocale); });
    return choice;
}

} // namespace tesvira
