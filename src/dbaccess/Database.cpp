/*
 * Opens, checks and closes one Firebird attachment and turns failed client calls into errors that
 * name the path and, where known, the cause. connect() tests the path, builds the parameter block,
 * attaches, and where the block is flagged as UTF-8 also checks the engine's version. handle_ is
 * nonzero exactly while attached, and lost_ holds the error that ended an attachment until a
 * detach or a new attach clears it. Later failures on the attachment go through raise(), which
 * fills lost_ for raiseLost() to throw again.
 */
#include "dbaccess/Database.h"

#include "dbaccess/Error.h"
#include "dbaccess/FailureTable.h"
#include "dbaccess/SecretMemory.h"
#include "platform/DatabasePaths.h"

namespace tesvira {
namespace {

constexpr const char* kCharacterSet = "WIN1254";
constexpr std::uint32_t kSweepInterval = 20000;
constexpr const char* kPathMustBeSet =
    "tesvira.ini Dosyasında [database] Bölümüne path= İle Veritabanının Yolu Yazılmalıdır";

// An item is its code, one length byte and the value, so 255 bytes is the longest value that can
// be described. The check comes before the block is touched. Values may contain zero bytes, since
// the length and not a terminator ends them.
void appendItem(std::string& block, char code, const std::string& value) {
    if (value.size() > Database::kMaxParameterBytes) {
        throw Error("Bağlantı Bilgilerinden Biri (Veritabanı Yolu, Kullanıcı Ya Da Şifre) 255 Bayttan Uzun");
    }
    block += code;
    block += static_cast<char>(value.size());
    block += value;
}

// Four bytes, least significant first.
std::string littleEndian(std::uint32_t value) {
    // 20000 is 0x4E20 and gives 20 4E 00 00; a time-out of 15 gives 0F 00 00 00.
    std::string bytes;
    for (int shift = 0; shift < 32; shift += 8) bytes += static_cast<char>((value >> shift) & 0xFF);
    return bytes;
}

} // namespace

// "C:\a.fdb" matches, "C:/a.fdb" does not. The length test comes first so that the three
// characters read below exist.
bool isWindowsDrivePath(const std::string& databasePath) noexcept {
    if (databasePath.size() < 3) return false;
    const char drive = databasePath[0];
    const bool letter = (drive >= 'A' && drive <= 'Z') || (drive >= 'a' && drive <= 'z');
    return letter && databasePath[1] == ':' && databasePath[2] == '\\';
}

// Only stores its arguments; attaching waits for connect(). The client is held by reference and
// must outlive this object, whose destructor still calls it.
Database::Database(const FbClient& client, ConnectionSettings settings)
    : client_(client), settings_(std::move(settings)) {}

Database::~Database() { detach(); }

std::string Database::parameterBlock(const std::string& userName, const std::string& password, AccessMode access,
                                     std::uint32_t connectTimeoutSeconds) {
    // Room for every item from the start: a block that grew would leave
    // copies of the password behind in the memory it gave up.
    std::string block;
    // Everything besides the two texts takes at most 31 bytes: the version, the code and length
    // bytes, WIN1254, two four-byte numbers and the forced-writes byte. A new item must keep that
    // sum within 64, or the block could be reallocated.
    block.reserve(64 + userName.size() + password.size());
    block += static_cast<char>(isc_dpb_version1);
    appendItem(block, isc_dpb_user_name, userName);
    appendItem(block, isc_dpb_password, password);
    appendItem(block, isc_dpb_lc_ctype, kCharacterSet);
    if (access == AccessMode::ReadWrite) {
        appendItem(block, isc_dpb_sweep_interval, littleEndian(kSweepInterval));
        appendItem(block, isc_dpb_force_write, std::string(1, '\1'));
    }
    appendItem(block, isc_dpb_connect_timeout, littleEndian(connectTimeoutSeconds));
    // Windows: the path, the user's name and the password are UTF-8.
    if (platform::kClientNeedsUtf8Flag) appendItem(block, isc_dpb_utf8_filename, std::string());
    return block;
}

// handle_ is set only after a successful attach, so any error before that leaves the object
// detached and connect() can be called again.
void Database::connect() {
    if (isConnected()) return;
    if (settings_.databasePath.empty()) {
        throw Error("Veritabanının Yolu Yok\r\n" + std::string(kPathMustBeSet));
    }
    if (!platform::kDrivePathsAreLocal && isWindowsDrivePath(settings_.databasePath)) {
        throw Error("Veritabanının Yolu Bu Sistemde Kullanılamaz: " + settings_.databasePath +
                    " Bir Windows Sürücü Yolu\r\n" + kPathMustBeSet);
    }
    // A path without a server opens the file with the embedded engine.
    const std::size_t colon = settings_.databasePath.find(':');
    // In "localhost:/data/a.fdb" the colon is at index 9 and names a server. At index 1 it follows
    // a drive letter, so the file is local.
    const bool embedded = colon == std::string::npos || colon <= 1;
    if (embedded && !client_.embeddedEngineRefusal().empty()) throw Error(client_.embeddedEngineRefusal());
    // The block holds the password: wiped however the attach ends.
    std::string block = parameterBlock(ConnectionSettings::kUserName, settings_.password, settings_.access,
                                       settings_.connectTimeoutSeconds);
    // Declared after block and so destroyed before it, on a normal return and on a throw alike.
    const WipeOnExit wipeBlock(block);
    ISC_STATUS_ARRAY status{};
    isc_db_handle attached = 0;
    if (client_.call(client_.api().attachDatabase, status, static_cast<short>(0), settings_.databasePath.c_str(),
                     &attached, static_cast<short>(block.size()), block.data())) {
        // Not attached, so no connection character set: the text names the
        // file in the locale's encoding.
        try {
            // Goes to the client directly rather than through Database::raise(), which assumes the
            // attachment's text encoding and does not mark the failed call as an attach.
            client_.raise(status, FbClient::TextSource::Locale);
        } catch (const DbError& error) {
            DbError told = withCause(error, settings_.databasePath, FailedCall::Attach);
            // Windows: the path may be the default one, which the user never
            // wrote; a refusal that does not name it says which it was.
            if (platform::kDrivePathsAreLocal &&
                std::string_view(told.what()).find(settings_.databasePath) == std::string_view::npos) {
                throw DbError("Veritabanına Bağlanılamadı: " + settings_.databasePath + "\r\n" + told.what(),
                              told.sqlCode(), told.gdsCodes());
            }
            throw told;
        }
    }
    // The handle must be in place before the version check, which queries through it. An
    // attachment that this check then refuses has already raised the generation.
    handle_ = attached;
    ++generation_;
    lost_.reset();
    if (platform::kClientNeedsUtf8Flag) refuseEngineOlderThanMinimum();
}

// Either returns with the attachment kept or detaches and throws, so connect() never fails while
// leaving an attachment open. An engine that does not tell its version is accepted.
void Database::refuseEngineOlderThanMinimum() {
    std::optional<ServerVersion> version;
    try {
        version = serverVersion();
    } catch (...) {
        detach();
        throw;
    }
    if (!version || !version->olderThanMinimum()) return;
    detach();
    throw Error("Veritabanı Sunucusu Firebird " + std::to_string(version->major) + "." +
                std::to_string(version->minor) + " (" + settings_.databasePath +
                "): Tesvira Firebird 2.5 Ya Da Sonraki Bir Sürüm İster\r\nSunucuyu Firebird 2.5 Ya Da Sonraki Bir "
                "Sürüme Yükseltiniz");
}

// Asks for a single item, closed by the end marker. The answer buffer is zeroed and passed on
// whole, so the parser also sees the unused zeros after the reply.
std::optional<ServerVersion> Database::serverVersion() {
    const char items[] = {isc_info_firebird_version, isc_info_end};
    char answer[512] = {};
    ISC_STATUS_ARRAY status{};
    if (client_.call(client_.api().databaseInfo, status, &handle_, static_cast<short>(sizeof items), items,
                     static_cast<short>(sizeof answer), answer)) {
        raise(status);
    }
    return serverVersionFromInfo(std::string_view(answer, sizeof answer));
}

// The status is filled but not read. There is no test of isLost(), because a lost attachment must
// still be given back to the client.
void Database::detach() noexcept {
    if (!isConnected()) return;
    ISC_STATUS_ARRAY status{};
    client_.call(client_.api().detachDatabase, status, &handle_);
    handle_ = 0;
    lost_.reset();
}

void Database::raise(const ISC_STATUS* status, FbClient::TextSource source) {
    try {
        client_.raise(status, source);
    } catch (const DbError& error) {
        // The common causes are named first, with the server or file.
        DbError told = withCause(error, settings_.databasePath);
        // Stores the error with its cause line already added, so raiseLost() repeats the same
        // text. Without an attachment there is nothing to mark as lost.
        if (told.connectionLost() && isConnected()) lost_ = told;
        throw told;
    }
}

void Database::raiseLost() const {
    // Calling this without checking isLost() first is a programming error and gets its own
    // exception type.
    if (!lost_) throw UsageError("The attachment is not lost");
    // Throws a copy, so lost_ stays set and every later call can raise it again.
    throw *lost_;
}

} // namespace tesvira
