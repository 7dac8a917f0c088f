#include "dbaccess/FailureTable.h"

#include "platform/SystemKind.h"
#include "platform/User.h"

#include <ibase.h>

#include <array>
#include <vector>

namespace tesvira {
namespace {

constexpr FailureScope kLine = FailureScope::Line;
constexpr FailureScope kDatabase = FailureScope::Database;

// The client puts the general code first and the particular ones after it
// ("I/O error during write", then the system's own "No space left on
// device"); for the scope, one listed code anywhere in the vector decides, for
// the cause line the first entry here that the vector holds.
constexpr std::array kFailureKinds = {
    // The connection is gone (DbError::connectionLost), or the database
    // is shut down.
    FailureKind{isc_net_read_err, kDatabase, "Sunucuyla Bağlantı Koptu: {host}"},
    FailureKind{isc_net_write_err, kDatabase, "Sunucuyla Bağlantı Koptu: {host}"},
    FailureKind{isc_lost_db_connection, kDatabase, "Sunucuyla Bağlantı Koptu: {host}"},
    FailureKind{isc_conn_lost, kDatabase, "Sunucuyla Bağlantı Koptu: {host}"},
    FailureKind{isc_att_shutdown, kDatabase, "Bağlantı Sunucuda Kapatıldı (Sunucu Ya Da Yönetici Tarafından)"},
    FailureKind{isc_shutdown, kDatabase, "Veritabanı Kapatılmış (Shutdown): {file}"},
    FailureKind{isc_shutinprog, kDatabase, "Veritabanı Kapatılıyor (Shutdown): {file}"},
    FailureKind{isc_bad_db_handle, kDatabase, ""},
    // The server cannot be reached at all.
    FailureKind{isc_net_lookup_err, kDatabase, "Sunucunun Adı Bulunamadı: {host}"},
    FailureKind{isc_net_connect_err, kDatabase, "Sunucuya Bağlanılamadı (Kapalı Ya Da Erişilemiyor): {host}"},
    FailureKind{isc_connect_reject, kDatabase, "Sunucu Zamanında Yanıt Vermedi Ya Da Bağlantıyı Reddetti: {host}"},
    FailureKind{isc_network_error, kDatabase, "Sunucuya Ulaşılamadı: {host}"},
    // Another engine has the file open (another user's window, a server,
    // isql): before the general I/O error that comes first.
    FailureKind{isc_already_opened, kDatabase,
                "Veritabanı Başka Bir Programda Ya Da Başka Bir Kullanıcıda Açık: {file} (Orada Kapatınız Ya Da "
                "Veritabanına Sunucu Üzerinden Bağlanınız)"},
    // The database file cannot be opened, read or written: a wrong path, a
    // full disk, a failing disk, a file that lost its permissions.
    FailureKind{isc_io_open_err, kDatabase, "Veritabanı Dosyası Bulunamadı Ya Da Açılamadı: {file}"},
    FailureKind{isc_io_access_err, kDatabase, "Veritabanı Dosyası Bulunamadı Ya Da Açılamadı: {file}"},
    FailureKind{isc_io_create_err, kDatabase, ""},
    FailureKind{isc_io_read_err, kDatabase, ""},
    FailureKind{isc_io_write_err, kDatabase, ""},
    FailureKind{isc_io_error, kDatabase, ""},
    FailureKind{isc_io_32bit_exceeded_err, kDatabase, ""},
    FailureKind{isc_db_corrupt, kDatabase, ""},
    FailureKind{isc_virmemexh, kDatabase, ""},
    // A database, or a transaction, that takes no writes.
    FailureKind{isc_read_only_database, kDatabase, ""},
    FailureKind{isc_read_only_trans, kDatabase, ""},
    // The user may not write to the catalogue's tables.
    FailureKind{isc_no_priv, kDatabase, "SYSDBA Kullanıcısının Bu Tabloda Yetkisi Yok"},
    // Another user's open work holds the record: this line only.
    FailureKind{isc_lock_conflict, kLine, "Kayıt Şu Anda Başka Bir Kullanıcının İşleminde"},
    FailureKind{isc_update_conflict, kLine, "Kayıt Şu Anda Başka Bir Kullanıcının İşleminde"},
    FailureKind{isc_deadlock, kLine, "Kayıt Şu Anda Başka Bir Kullanıcının İşleminde"},
};

// Failed attaches read some codes otherwise: no right to write there is
// about the file, not a table (the engine opens a file it may only read
// read-only, and refuses the attach with "no permission for read-write
// access to database").
constexpr std::array kAttachFailureKinds = {
    FailureKind{isc_no_priv, kDatabase, "Veritabanı Dosyası Bu Kullanıcı İçin Yazılabilir Değil: {file}"},
};

// And a failed attach of a file of this computer: the embedded engine cannot
// use its lock folder (/tmp/firebird, the group firebird's, or another
// user's), which the group mends. Not on Windows, whose engine keeps its
// locks in named shared memory: no folder, and no group to join.
constexpr std::array kEmbeddedAttachFailureKinds = {
    FailureKind{isc_sys_request, kDatabase,
                "Firebird Motoru Kilit Klasörünü Kullanamıyor (Çözüm: Kullanıcıyı firebird Grubuna Ekleyiniz, sudo "
                "adduser {user} firebird, Ve Oturumu Kapatıp Yeniden Açınız)"},
};

bool carries(const DbError& error, long code) {
    for (const long carried : error.gdsCodes()) {
        if (carried == code) return true;
    }
    return false;
}

// The server (with its port when one is given) and the file of a connection
// string: "host:file" or "host/port:file" names a server; a plain path, or a
// Windows drive letter before the colon, a file of this computer.
void splitPath(const std::string& databasePath, std::string& host, std::string& file) {
    const std::size_t colon = databasePath.find(':');
    if (colon == std::string::npos || colon <= 1) {
        host.clear();
        file = databasePath;
        return;
    }
    host = databasePath.substr(0, colon);
    file = databasePath.substr(colon + 1);
}

void fill(std::string& line, const std::string& placeholder, const std::string& value) {
    for (std::size_t at = line.find(placeholder); at != std::string::npos; at = line.find(placeholder, at)) {
        line.replace(at, placeholder.size(), value);
        at += value.size();
    }
}

} // namespace

std::span<const FailureKind> failureKinds() noexcept { return kFailureKinds; }

FailureScope failureScope(const DbError& error) noexcept {
    for (const FailureKind& kind : kFailureKinds) {
        if (kind.scope == FailureScope::Database && carries(error, kind.code)) return FailureScope::Database;
    }
    return FailureScope::Line;
}

std::string causeLine(const DbError& error, const std::string& databasePath, FailedCall call) {
    std::string host;
    std::string file;
    splitPath(databasePath, host, file);
    std::vector<std::span<const FailureKind>> tables;
    if (call == FailedCall::Attach) {
        tables.emplace_back(kAttachFailureKinds);
        if (host.empty() && !platform::kIsWindows) tables.emplace_back(kEmbeddedAttachFailureKinds);
    }
    tables.emplace_back(kFailureKinds);
    for (const std::span<const FailureKind> kinds : tables) {
        for (const FailureKind& kind : kinds) {
            if (!carries(error, kind.code)) continue;
            std::string line = kind.cause;
            if (line.empty()) return line;
            fill(line, "{host}", host.empty() ? std::string("Bu Bilgisayar") : host);
            fill(line, "{file}", file);
            if (line.find("{user}") != std::string::npos) fill(line, "{user}", platform::userName());
            return line;
        }
    }
    return {};
}

DbError withCause(const DbError& error, const std::string& databasePath, FailedCall call) {
    const std::string cause = causeLine(error, databasePath, call);
    if (cause.empty()) return error;
    return DbError(cause + "\r\n" + error.what(), error.sqlCode(), error.gdsCodes());
}

} // namespace tesvira
