#include "app/Settings.h"

#include "app/IniFile.h"
#include "dbaccess/Database.h"
#include "dbaccess/FbClient.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <filesystem>
#include <initializer_list>
#include <optional>
#include <utility>
#include <vector>

namespace tesvira {

namespace {

struct KnownSection {
    const char* name;
    std::initializer_list<const char*> keys;
};

const KnownSection kKnownSections[] = {
    {"database", {"path", "client_library"}},
    {"list", {"date_order"}},
};

const KnownSection* sectionNamed(const QString& name, Qt::CaseSensitivity sensitivity) {
    for (const KnownSection& section : kKnownSections) {
        if (name.compare(QLatin1String(section.name), sensitivity) == 0) return &section;
    }
    return nullptr;
}

const char* keyNamed(const KnownSection& section, const QString& name, Qt::CaseSensitivity sensitivity) {
    for (const char* key : section.keys) {
        if (name.compare(QLatin1String(key), sensitivity) == 0) return key;
    }
    return nullptr;
}

QString text(const std::string& utf8) { return QString::fromStdString(utf8); }

// A name as the file gives it, cut short when it is long (a file that is not
// a settings file at all gives names of any length).
QString shown(const QString& name) {
    constexpr qsizetype kLongest = 40;
    return name.size() <= kLongest ? name : name.left(kLongest) + QStringLiteral("…");
}

QString pathMustBeSet() {
    return QStringLiteral("\nVeritabanının Yolu Bu Dosyada [database] Bölümüne path= İle Yazılmalıdır");
}

// The start of a problem of one line of the file.
QString atLine(const QString& where, int line) { return where + QStringLiteral("Satır %1: ").arg(line); }

QString readingProblem(const QString& where, const IniFile::Problem& problem) {
    switch (problem.kind) {
    case IniFile::Problem::Kind::Utf16:
        return where +
               QStringLiteral(
                   "Dosya UTF-16 (Unicode) Olarak Kaydedilmiş, Okunamadı: UTF-8 Ya Da ANSI "
                   "(Windows-1254) Olarak Kaydedilmelidir") +
               pathMustBeSet();
    case IniFile::Problem::Kind::QuoteNotClosed:
        return atLine(where, problem.line) +
               QStringLiteral("%1= Değeri Tırnakla Başlıyor, Sonunda Tırnakla Bitmiyor: %2")
                   .arg(shown(text(problem.name)), shown(text(problem.text)));
    case IniFile::Problem::Kind::UnknownEscape:
        return atLine(where, problem.line) +
               QStringLiteral(
                   "%1= Değerinde Tırnak İçinde Tek Ters Bölü Var, Okunurken Düşer: %2 (Tırnak İçinde Ters "
                   "Bölü İki Kez Yazılır; Tırnaksız Değer Olduğu Gibi Okunur)")
                   .arg(shown(text(problem.name)), shown(text(problem.text)));
    case IniFile::Problem::Kind::NotUnderstood:
        break;
    }
    return atLine(where, problem.line) +
           QStringLiteral(
               "Ayar Satırı Değil: %1 (Ayarlar [bölüm] Ve ad=değer Satırlarıdır, Açıklama Satırı ; Ya Da "
               "# İle Başlar)")
               .arg(shown(text(problem.text)));
}

// Keys outside every section, section lines, and the keys of each section:
// the unknown ones, with the right spelling where only the case differs, in
// the order of their lines.
void reportUnknownNames(const IniFile& file, const QString& where, QStringList& problems) {
    std::vector<std::pair<int, QString>> unknown;
    for (const IniFile::SectionLine& line : file.sections) {
        const QString group = text(line.name);
        if (sectionNamed(group, Qt::CaseSensitive)) continue;
        const KnownSection* similar = sectionNamed(group, Qt::CaseInsensitive);
        unknown.emplace_back(
            line.line, atLine(where, line.line) + QStringLiteral("Bilinmeyen Bölüm [%1]").arg(shown(group)) +
                           (similar ? QStringLiteral(" (Doğrusu [%1])").arg(QLatin1String(similar->name)) : QString()));
    }
    for (const IniFile::Entry& entry : file.entries) {
        const QString key = text(entry.name);
        if (entry.section.empty()) {
            QString known;
            for (const KnownSection& section : kKnownSections) {
                if (const char* name = keyNamed(section, key, Qt::CaseInsensitive)) {
                    known = QStringLiteral(" (Doğrusu [%1] Bölümünde %2=)")
                                .arg(QLatin1String(section.name), QLatin1String(name));
                }
            }
            unknown.emplace_back(entry.line,
                                 atLine(where, entry.line) +
                                     QStringLiteral("Bölüm Dışında Bilinmeyen Anahtar %1=%2").arg(shown(key), known));
            continue;
        }
        // The keys of a section that is only misspelt are looked at as if it
        // were spelt right: a key right there needs no second report.
        const QString group = text(entry.section);
        const KnownSection* similar = sectionNamed(group, Qt::CaseInsensitive);
        if (!similar || keyNamed(*similar, key, Qt::CaseSensitive)) continue;
        const char* right = keyNamed(*similar, key, Qt::CaseInsensitive);
        unknown.emplace_back(entry.line,
                             atLine(where, entry.line) +
                                 QStringLiteral("[%1] Bölümünde Bilinmeyen Anahtar %2=").arg(shown(group), shown(key)) +
                                 (right ? QStringLiteral(" (Doğrusu %1=)").arg(QLatin1String(right)) : QString()));
    }
    std::stable_sort(unknown.begin(), unknown.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (auto& [line, problem] : unknown) problems << std::move(problem);
}

} // namespace

Settings Settings::load(const QString& iniPath) {
    Settings result{{}, FbClient::kDefaultLibrary, std::nullopt, false, {}, {}};
    const QString shownPath = QDir::toNativeSeparators(iniPath);
    if (!QFileInfo(iniPath).isFile()) {
        result.pathProblem = QStringLiteral("Ayar Dosyası Yok: %1").arg(shownPath) + pathMustBeSet();
        result.problems << result.pathProblem;
        return result;
    }
    const QString where = shownPath + QStringLiteral(": ");
    const std::optional<IniFile> file = IniFile::read(std::filesystem::path(iniPath.toStdU16String()));
    if (!file) {
        result.problems << where + QStringLiteral("Dosya Okunamadı") + pathMustBeSet();
        return result;
    }
    // A file that is no settings file at all would give a problem for every
    // line of it: the first few are named, the others counted.
    constexpr int kLinesNamed = 5;
    int notUnderstood = 0;
    int firstNotNamed = 0;
    for (const IniFile::Problem& problem : file->problems) {
        if (problem.kind == IniFile::Problem::Kind::NotUnderstood && ++notUnderstood > kLinesNamed) {
            if (firstNotNamed == 0) firstNotNamed = problem.line;
            continue;
        }
        result.problems << readingProblem(where, problem);
    }
    if (notUnderstood > kLinesNamed) {
        result.problems << where + QStringLiteral("Ayar Satırı Olmayan %1 Satır Daha Var (İlki Satır %2)")
                                       .arg(notUnderstood - kLinesNamed)
                                       .arg(firstNotNamed);
    }
    if (file->encoding == IniFile::Encoding::Utf16) return result;

    const IniFile::Entry* pathEntry = file->find("database", "path");
    const std::string path = pathEntry ? pathEntry->value : std::string();
    if (path.empty()) {
        result.pathProblem = (pathEntry ? atLine(where, pathEntry->line) : where) +
                             QStringLiteral("Veritabanının Yolu Yok") + pathMustBeSet();
        result.problems << result.pathProblem;
    } else if (isWindowsDrivePath(path)) {
        result.databasePath = path;
        result.pathProblem =
            atLine(where, pathEntry->line) +
            QStringLiteral("path=%1 Bir Windows Sürücü Yolu, Bu Sistemde Kullanılamaz").arg(text(path)) +
            pathMustBeSet();
        result.problems << result.pathProblem;
    } else {
        result.databasePath = path;
        result.databasePathUsable = true;
    }
    reportUnknownNames(*file, where, result.problems);

    const std::string library = file->value("database", "client_library");
    if (!library.empty()) result.clientLibrary = library;
    if (const IniFile::Entry* dateOrder = file->find("list", "date_order"); dateOrder && !dateOrder->value.empty()) {
        result.listDateOrder = RegionalSettings::dateOrderNamed(dateOrder->value);
        if (!result.listDateOrder) {
            result.problems << atLine(where, dateOrder->line) +
                                   QStringLiteral("[list] date_order=%1 Geçersiz (DMY, MDY Ya Da YMD Olmalıdır)")
                                       .arg(shown(text(dateOrder->value)));
        }
    }
    return result;
}

} // namespace tesvira
