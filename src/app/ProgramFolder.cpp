#include "app/ProgramFolder.h"

#include "app/Settings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <pwd.h>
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

// Writes contents to a new file at path; an existing file is left as it is.
std::optional<QString> writeNewFile(const QString& path, const QByteArray& contents) {
    if (QFileInfo::exists(path)) return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        // Made by someone else just now: theirs stays.
        if (QFileInfo::exists(path)) return std::nullopt;
        return QStringLiteral("Dosya Yazılamadı: %1 (%2)").arg(QDir::toNativeSeparators(path), file.errorString());
    }
    if (file.write(contents) != contents.size() || !file.flush()) {
        const QString reason = file.errorString();
        file.close();
        file.remove();
        return QStringLiteral("Dosya Yazılamadı: %1 (%2)").arg(QDir::toNativeSeparators(path), reason);
    }
    return std::nullopt;
}

} // namespace

ProgramFolder ProgramFolder::decide(const QString& executableFolder, const QString& homeFolder) {
    const QDir beside(executableFolder);
    if (QFileInfo::exists(beside.filePath(QString::fromLatin1(Settings::kFileName)))) {
        return ProgramFolder(Mode::Portable, QDir::cleanPath(beside.absolutePath()));
    }
    return ProgramFolder(Mode::Installed,
                         QDir::cleanPath(QDir(homeFolder).absoluteFilePath(QString::fromLatin1(kHomeFolderName))));
}

QString ProgramFolder::homeFolder() {
    const char* home = std::getenv("HOME");
    if (home && *home) return QDir::homePath();
    // A service, or "env -i": the user's home in the user database, never
    // the root folder that Qt falls back to.
    if (const passwd* entry = ::getpwuid(::geteuid()); entry && entry->pw_dir && *entry->pw_dir) {
        return QFile::decodeName(entry->pw_dir);
    }
    return QDir::homePath();
}

ProgramFolder ProgramFolder::ofThisProgram() { return decide(QCoreApplication::applicationDirPath(), homeFolder()); }

QString ProgramFolder::settingsPath() const { return QDir(path_).filePath(QString::fromLatin1(Settings::kFileName)); }

QString ProgramFolder::readMePath() const { return QDir(path_).filePath(QString::fromLatin1(kReadMeName)); }

std::optional<QString> ProgramFolder::prepare() const {
    if (mode_ == Mode::Portable) return std::nullopt;
    std::error_code error;
    const std::filesystem::path folder(QFile::encodeName(path_).toStdString());
    std::filesystem::create_directories(folder, error);
    if (!error && !std::filesystem::is_directory(folder, error)) {
        error = std::make_error_code(std::errc::not_a_directory);
    }
    if (error) {
        return QStringLiteral("Programın Klasörü Oluşturulamadı: %1 (%2)")
            .arg(QDir::toNativeSeparators(path_), QString::fromLocal8Bit(error.message()));
    }
    if (std::optional<QString> problem = writeNewFile(settingsPath(), settingsTemplate())) return problem;
    return writeNewFile(readMePath(), readMe());
}

QByteArray ProgramFolder::settingsTemplate() { return QByteArray(kSettingsTemplate); }

QByteArray ProgramFolder::readMe() { return QByteArray(kReadMe); }

} // namespace tesvira
