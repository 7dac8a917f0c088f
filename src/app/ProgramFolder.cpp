/*
 * Decides which folder the program works in and, for an installed program, creates it with two
 * starter files. ofThisProgram() feeds the executable's folder and the user's home to decide(),
 * which looks at the disk without changing it and stores mode, path and system in one object.
 * prepare() then acts on those three: it makes the directory, picks the texts for the system and
 * passes them to writeNewFile(), which keeps whatever is already there. Failures travel back as
 * optional texts, where an empty optional means success.
 */
#include "app/ProgramFolder.h"

#include "app/Settings.h"
#include "app/Utf8Path.h"
#include "import/StockListLocation.h"
#include "platform/File.h"
#include "platform/ProgramPaths.h"
#include "platform/SystemErrorText.h"
#include "platform/SystemKind.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <system_error>

namespace tesvira {

namespace {

// Every key the settings reader knows is here, commented out, so that the
// file as written reports nothing but the missing database path.
const char kSettingsTemplate[] =
    "; Tesvira ayarları. \";\" ya da \"#\" ile başlayan satırlar açıklamadır. Bir\n"
    "; ayarı kullanmak için satırın başındaki \";\" işaretini silin ve değerini yazın.\n"
    "; Değerler yazıldığı gibi okunur; ters bölü (\\), \";\" ve \",\" de değerin\n"
    "; parçasıdır: path=sunucu/3050:C:\\KOVRANT\\DATABASE\\ECZANE.FDB\n"
    "; Bu yüzden açıklama değerin arkasına değil, kendi satırına yazılır.\n"
    "\n"
    "[database]\n"
    "; Veritabanının yolu (zorunlu). Bu bilgisayardaki bir dosya:\n"
    ";path=/home/eczane/ECZANE.FDB\n"
    "; ya da bir Firebird sunucusundaki veritabanı, sunucu:yol veya sunucu/port:yol:\n"
    ";path=sunucu:/srv/kovrant/ECZANE.FDB\n"
    "\n"
    "; İsteğe bağlı: yüklenecek Firebird istemci kütüphanesi.\n"
    ";client_library=libfbclient.so.2\n"
    "\n"
    "[list]\n"
    "; İsteğe bağlı: KAMUSTOK.TXT'deki tarihlerde gün, ay ve yılın sırası,\n"
    "; DMY, MDY ya da YMD. Yazılmazsa masaüstünün bölge ayarındaki sıra geçerlidir.\n"
    ";date_order=DMY\n"
    "\n"
    "; Şifre bu dosyaya yazılmaz: \"tesvira --set-password\" ile sistemin kimlik\n"
    "; deposuna kaydedilir.\n";

// Names of files and command switches are spelt out by hand here, so renaming one in the code
// leaves this text behind unless it is edited too. An edit reaches only folders that have no
// OKUBENI.txt yet, since prepare() keeps an existing one.
const char kReadMe[] =
    "Tesvira Klasörü\n"
    "===============\n"
    "\n"
    "Tesvira bu klasördeki dosyalarla çalışır.\n"
    "\n"
    "KAMUSTOK.TXT\n"
    "    Kamu ödeme gruplarının ürün listesi. Güncel listeyi bu klasöre\n"
    "    KAMUSTOK.TXT adıyla koyun; program listeyi yalnızca burada arar.\n"
    "    Kamustok.txt gibi başka harf büyüklüğüyle adlandırılmış tek bir\n"
    "    dosya da okunur.\n"
    "\n"
    "tesvira.ini\n"
    "    Ayarlar. Veritabanının yolunu [database] bölümüne path= ile yazın\n"
    "    (satırın başındaki \";\" işaretini silerek):\n"
    "      - bu bilgisayardaki bir dosya için tam yolu:\n"
    "            path=/home/eczane/ECZANE.FDB\n"
    "      - bir Firebird sunucusundaki veritabanı için sunucu:yol ya da\n"
    "        sunucu/port:yol:\n"
    "            path=sunucu:/srv/kovrant/ECZANE.FDB\n"
    "    Yol yazılana kadar program açılışta bu dosyayı gösteren bir hata verir.\n"
    "    Dosyadaki açıklamalar öteki ayarları anlatır.\n"
    "\n"
    "Şifre\n"
    "    Tesvira veritabanına SYSDBA olarak bağlanır. Şifre tesvira.ini'ye\n"
    "    yazılmaz; sistemin kimlik deposunda (örneğin GNOME Anahtarlığı)\n"
    "    saklanır. Bir uçbirimde şu komutla girilir ya da değiştirilir:\n"
    "        tesvira --set-password\n"
    "    Sunucu şifreyi kabul etmezse ya da kimlik deposunda şifre yoksa,\n"
    "    pencere şifreyi sorar ve sunucunun kabul ettiğini kimlik deposuna\n"
    "    kaydeder. Program kaldırılırken şifre şu komutla silinir:\n"
    "        tesvira --forget-password\n"
    "\n"
    "Raporlar\n"
    "    Her güncelleme işleminin raporu, KAMUSTOK-YYYYAAGG-SSDDSS.csv adıyla,\n"
    "    bu klasörün içindeki Raporlar klasörüne yazılır.\n"
    "\n"
    "tesvira-durum.ini\n"
    "    Programın kendi kaydı: her veritabanında son tamamlanan güncellemenin\n"
    "    ürün grubu; pencere açılışta bu grubu seçili getirir. Silinirse yalnızca\n"
    "    bu bilgi kaybolur.\n";

// The same for Windows: Windows paths, the default path, the Credential
// Manager. Written with CR LF and a byte-order mark (windowsText).
const char kWindowsSettingsTemplate[] =
    "; Tesvira ayarları. \";\" ya da \"#\" ile başlayan satırlar açıklamadır. Bir\n"
    "; ayarı kullanmak için satırın başındaki \";\" işaretini silin ve değerini yazın.\n"
    "; Değerler yazıldığı gibi okunur; ters bölü (\\), \";\" ve \",\" de değerin\n"
    "; parçasıdır: path=sunucu/3050:C:\\KOVRANT\\DATABASE\\ECZANE.FDB\n"
    "; Bu yüzden açıklama değerin arkasına değil, kendi satırına yazılır.\n"
    "\n"
    "[database]\n"
    "; Veritabanının yolu (isteğe bağlı). Yazılmazsa C:\\KOVRANT\\DATABASE\\ECZANE.FDB\n"
    "; kullanılır. Bu bilgisayardaki başka bir dosya:\n"
    ";path=D:\\KOVRANT\\DATABASE\\ECZANE.FDB\n"
    "; ya da bir Firebird sunucusundaki veritabanı, sunucu:yol veya sunucu/port:yol:\n"
    ";path=sunucu:C:\\KOVRANT\\DATABASE\\ECZANE.FDB\n"
    "\n"
    "; İsteğe bağlı: yüklenecek Firebird istemci kütüphanesi.\n"
    ";client_library=C:\\Program Files (x86)\\Firebird\\Firebird_2_5\\bin\\fbclient.dll\n"
    "\n"
    "[list]\n"
    "; İsteğe bağlı: KAMUSTOK.TXT'deki tarihlerde gün, ay ve yılın sırası,\n"
    "; DMY, MDY ya da YMD. Yazılmazsa Windows'un bölge ayarındaki sıra geçerlidir.\n"
    ";date_order=DMY\n"
    "\n"
    "; Şifre bu dosyaya yazılmaz: \"tesvira --set-password\" ile Windows'un\n"
    "; Kimlik Bilgileri Yöneticisi'ne kaydedilir.\n";

// Line ends must stay a plain \n here: windowsText() puts a CR before each one, so a \r\n in this
// text would come out as \r\r\n.
const char kWindowsReadMe[] =
    "Tesvira Klasörü\n"
    "===============\n"
    "\n"
    "Tesvira bu klasördeki dosyalarla çalışır.\n"
    "\n"
    "KAMUSTOK.TXT\n"
    "    Kamu ödeme gruplarının ürün listesi. Güncel listeyi bu klasöre\n"
    "    KAMUSTOK.TXT adıyla koyun; program listeyi yalnızca burada arar.\n"
    "    Liste ya da tesvira.ini programın kendi klasöründe (tesvira.exe'nin\n"
    "    yanında) duruyorsa program o klasörle çalışır (taşınabilir kullanım);\n"
    "    yoksa Belgeler klasöründeki Tesvira klasörüyle.\n"
    "\n"
    "tesvira.ini\n"
    "    Ayarlar. Veritabanının yolu yazılmazsa\n"
    "        C:\\KOVRANT\\DATABASE\\ECZANE.FDB\n"
    "    kullanılır. Başka bir yol [database] bölümüne path= ile yazılır\n"
    "    (satırın başındaki \";\" işaretini silerek):\n"
    "      - bu bilgisayardaki bir dosya için tam yolu:\n"
    "            path=D:\\KOVRANT\\DATABASE\\ECZANE.FDB\n"
    "      - bir Firebird sunucusundaki veritabanı için sunucu:yol ya da\n"
    "        sunucu/port:yol:\n"
    "            path=sunucu:C:\\KOVRANT\\DATABASE\\ECZANE.FDB\n"
    "    Dosyadaki açıklamalar öteki ayarları anlatır.\n"
    "\n"
    "Şifre\n"
    "    Tesvira veritabanına SYSDBA olarak bağlanır. Şifre tesvira.ini'ye\n"
    "    yazılmaz; Windows'un Kimlik Bilgileri Yöneticisi'nde, bu bilgisayarda\n"
    "    bu Windows kullanıcısı için saklanır (Denetim Masası > Kimlik Bilgileri\n"
    "    Yöneticisi > Windows Kimlik Bilgileri, \"Tesvira/SYSDBA\"). Sunucu şifreyi\n"
    "    kabul etmezse ya da kayıtlı şifre yoksa, pencere şifreyi sorar ve\n"
    "    sunucunun kabul ettiğini kaydeder. Komut isteminde (cmd), tesvira.com'un\n"
    "    bulunduğu klasörde şu komutla girilir ya da değiştirilir:\n"
    "        tesvira --set-password\n"
    "    ve şu komutla silinir:\n"
    "        tesvira --forget-password\n"
    "    Kurulum programıyla kurulan Tesvira'nın klasörüne şöyle geçilir:\n"
    "        cd /d \"%LOCALAPPDATA%\\Programs\\Tesvira\"\n"
    "\n"
    "Raporlar\n"
    "    Her güncelleme işleminin raporu, KAMUSTOK-YYYYAAGG-SSDDSS.csv adıyla,\n"
    "    bu klasörün içindeki Raporlar klasörüne yazılır: listenin her satırı\n"
    "    için bir satır; \"sonuç\" sütunu ürünün eklenip eklenmediğini söyler\n"
    "    (EKLENDİ, MEVCUT, KART KAYDEDİLEMEDİ...). Rapor UTF-8 biçiminde,\n"
    "    alanları noktalı virgülle (;) ayrılmış bir CSV dosyasıdır:\n"
    "      - Bölge ayarı Türkçe olan bir Windows'ta Excel raporu çift\n"
    "        tıklayınca sütunlara ayrılmış ve Türkçe harfleriyle açar.\n"
    "      - Liste ayırıcısı virgül olan (örneğin İngilizce) bir Windows'ta her\n"
    "        satır tek hücreye düşer. Raporu Excel'de Veri > Metinden/CSV'den\n"
    "        ile açın; Dosya Kaynağı olarak \"65001: Unicode (UTF-8)\",\n"
    "        Sınırlayıcı olarak \"Noktalı virgül\" seçin.\n"
    "\n"
    "tesvira-durum.ini\n"
    "    Programın kendi kaydı: her veritabanında son tamamlanan güncellemenin\n"
    "    ürün grubu; pencere açılışta bu grubu seçili getirir. Silinirse yalnızca\n"
    "    bu bilgi kaybolur.\n";

// A text for Windows' editors: a UTF-8 byte-order mark, CR LF line ends.
std::string windowsText(std::string_view text) {
    std::string written = "\xEF\xBB\xBF";
    // Going byte by byte is enough for the Turkish letters: in UTF-8 the byte 0x0A occurs only as
    // a line feed, never inside a longer character. "a\nb" comes out as EF BB BF 61 0D 0A 62.
    for (const char c : text) {
        if (c == '\n') written += '\r';
        written += c;
    }
    return written;
}

// The path made absolute and clean ("." and ".." resolved, no trailing
// separator), as the folder is named everywhere.
std::string cleanAbsolute(const std::filesystem::path& path) {
    std::error_code error;
    std::filesystem::path absolute = std::filesystem::absolute(path, error);
    // If the absolute form cannot be had, the path goes on as it was given, so the result may then
    // still be relative.
    if (error) absolute = path;
    // Works on the text alone and follows no symbolic links. "/opt/a/../b/" becomes "/opt/b/": the
    // trailing separator survives this step, which is why the loop below is needed.
    absolute = absolute.lexically_normal();
    std::string clean = utf8String(absolute);
    // Not the root's own separator ("/", "C:\\").
    const std::size_t root = utf8String(absolute.root_path()).size();
    // The lower bound of 1 covers a path without a root, whose root size is 0: at least one
    // character stays, so back() is not called on an empty string. "/opt/b/" (7 characters, root
    // 1) loses its last one; "/" is not longer than the bound and stays.
    while (clean.size() > std::max<std::size_t>(root, 1) && (clean.back() == '/' || clean.back() == '\\'))
        clean.pop_back();
    return clean;
}

// errorNumber is an errno value. The caller has to pass the one that belongs to the step that
// failed, saved before another call can change it.
std::string cannotWrite(const std::string& path, int errorNumber) {
    return "Dosya Yazılamadı: " + path + " (" + platform::systemErrorText(errorNumber) + ")";
}

// Writes contents to a new file at path; an existing file is left as it is.
std::optional<std::string> writeNewFile(const std::string& path, const std::string& contents) {
    std::error_code error;
    // When the check itself fails, exists() gives false, so the code goes on to the creation
    // below, and the reason reported is the one from there.
    if (std::filesystem::exists(utf8Path(path), error)) return std::nullopt;
    // Made here, never an existing file (nor one a link points to).
    int reason = 0;
    std::FILE* file = platform::createNewFile(path, reason);
    if (!file) {
        // Made by someone else just now: theirs stays.
        if (std::filesystem::exists(utf8Path(path), error)) return std::nullopt;
        return cannotWrite(path, reason);
    }
    // With an item size of 1, fwrite returns the number of bytes taken, so a count below
    // contents.size() means that the text was cut short.
    const bool written = std::fwrite(contents.data(), 1, contents.size(), file) == contents.size();
    // Saved before fclose, which may set errno itself and so hide why the write failed.
    const int writeError = errno;
    // The file is closed even after a failed write, so the handle is released on both paths. The
    // result counts too: buffered bytes may reach the disk only here, so a full disk can show up
    // at the close although fwrite took everything.
    const bool closed = std::fclose(file) == 0;
    if (!written || !closed) {
        // The write error comes first as the earlier cause. Otherwise errno is still the one
        // fclose left, as nothing is called in between.
        const int reason = !written ? writeError : errno;
        // A half-written file must not stay: the next start would find it with exists(), take it
        // for the user's own and never complete it. The result of the removal is not looked at;
        // the message tells of the write error.
        std::filesystem::remove(utf8Path(path), error);
        return cannotWrite(path, reason);
    }
    return std::nullopt;
}

} // namespace

ProgramFolder::System ProgramFolder::thisSystem() noexcept {
    return platform::kIsWindows ? System::Windows : System::Posix;
}

// The settings file beside the executable counts on both systems, the stock list only under
// Windows rules. With neither found, decide("/usr/bin", "/home/eczane", System::Posix) gives
// Installed and "/home/eczane/Tesvira". Passing system explicitly lets the other system's rules
// run on this one.
ProgramFolder ProgramFolder::decide(const std::string& executableFolder, const std::string& homeFolder, System system) {
    const std::filesystem::path beside = utf8Path(executableFolder);
    std::error_code error;
    // The error_code form does not throw for a folder that cannot be looked into; such a failure
    // counts as "not there" and leads on to the installed folder.
    if (std::filesystem::exists(beside / Settings::kFileName, error) ||
        (system == System::Windows && std::filesystem::exists(beside / StockListLocation::kName, error))) {
        return ProgramFolder(Mode::Portable, cleanAbsolute(beside), system);
    }
    return ProgramFolder(Mode::Installed, cleanAbsolute(utf8Path(homeFolder) / kHomeFolderName), system);
}

std::string ProgramFolder::homeFolder() { return platform::userHomeFolder(); }

ProgramFolder ProgramFolder::ofThisProgram() {
    // parent_path() drops the executable's own name: "/usr/bin/tesvira" gives "/usr/bin". The
    // system is left to decide()'s default, thisSystem().
    return decide(utf8String(utf8Path(platform::executablePath()).parent_path()), homeFolder());
}

std::string ProgramFolder::settingsPath() const { return utf8String(utf8Path(path_) / Settings::kFileName); }

std::string ProgramFolder::readMePath() const { return utf8String(utf8Path(path_) / kReadMeName); }

// Can be called at each start: a folder and files that exist are left alone, and one deleted since
// is made again. Portable mode returns before anything on the disk is touched.
std::optional<std::string> ProgramFolder::prepare() const {
    if (mode_ == Mode::Portable) return std::nullopt;
    std::error_code error;
    const std::filesystem::path folder = utf8Path(path_);
    // Missing parent folders are made as well, and a folder that is already there is no error.
    std::filesystem::create_directories(folder, error);
    // Catches something other than a directory bearing the folder's name. The test of !error has
    // to come first, because is_directory() writes to the same variable and would wipe out the
    // reason the creation failed.
    if (!error && !std::filesystem::is_directory(folder, error)) {
        error = std::make_error_code(std::errc::not_a_directory);
    }
    if (error) return "Programın Klasörü Oluşturulamadı: " + path_ + " (" + error.message() + ")";
    // The settings file goes first, and a problem with it ends the work, so the user gets one
    // message and OKUBENI.txt is not tried in that run. Each file is checked by itself, so a later
    // run writes whichever is still missing.
    if (std::optional<std::string> problem = writeNewFile(settingsPath(), settingsTemplate(system_))) return problem;
    return writeNewFile(readMePath(), readMe(system_));
}

std::string ProgramFolder::settingsTemplate(System system) {
    // The Posix text goes out as it stands, with LF line ends and no byte-order mark; only the
    // Windows one passes through windowsText().
    return system == System::Windows ? windowsText(kWindowsSettingsTemplate) : kSettingsTemplate;
}

std::string ProgramFolder::readMe(System system) {
    return system == System::Windows ? windowsText(kWindowsReadMe) : kReadMe;
}

} // namespace tesvira
