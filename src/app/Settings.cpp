/*
 * Reads the settings file into a Settings value and collects a text for each thing wrong with it.
 * load() gives up early only when there is no file or it cannot be read; otherwise it takes the
 * values one by one and leaves defaults where they are missing or invalid. The table of known
 * names serves only the report of unknown ones, while load() names the keys it reads by itself, so
 * a new key has to be added in both places.
 */
#include "app/Settings.h"

#include "dbaccess/Database.h"
#include "dbaccess/FbClient.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>

#include <initializer_list>

namespace tesvira {

namespace {

// The list does not own its strings' array. That holds for the table below because arrays made in
// its initializer live as long as the table; a list assigned later from a temporary would dangle.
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

// Returns the table's own spelling, not the file's, so a caller can show it as the right one:
// "Path" compared without case gives "path".
const char* keyNamed(const KnownSection& section, const QString& name, Qt::CaseSensitivity sensitivity) {
    for (const char* key : section.keys) {
        if (name.compare(QLatin1String(key), sensitivity) == 0) return key;
    }
    return nullptr;
}

// QSettings reads an unquoted value with commas as a list; a path may hold
// commas, so the parts are put back together.
QString text(const QSettings& file, const QString& key) {
    const QVariant value = file.value(key);
    if (value.typeId() == QMetaType::QStringList) return value.toStringList().join(QLatin1Char(','));
    // A missing key gives an invalid QVariant and so an empty string: callers treat "path=" and no
    // path line alike.
    return value.toString();
}

// A name as the file gives it, cut short when it is long (a file that is not
// a settings file at all gives names of any length).
QString shown(const QString& name) {
    constexpr qsizetype kLongest = 40;
    return name.size() <= kLongest ? name : name.left(kLongest) + QStringLiteral("…");
}

QString pathMustBeSet() {
    return QStringLiteral("\nVeritabanının Yolu Bu Dosyada [database] Bölümüne path= İle Yazılmalıdır");
}

// Keys outside every section, then each section: the unknown ones, with the
// right spelling where only the case differs.
void reportUnknownNames(QSettings& file, const QString& where, QStringList& problems) {
    // QSettings also gives the keys of a [General] section here, without a prefix. Even a
    // correctly spelt key is reported, since load() looks for it only inside its section: a bare
    // "path=" is answered with [database] and path=.
    for (const QString& key : file.childKeys()) {
        QString known;
        for (const KnownSection& section : kKnownSections) {
            if (const char* name = keyNamed(section, key, Qt::CaseInsensitive)) {
                known = QStringLiteral(" (Doğrusu [%1] Bölümünde %2=)")
                            .arg(QLatin1String(section.name), QLatin1String(name));
            }
        }
        problems << where + QStringLiteral("Bölüm Dışında Bilinmeyen Anahtar %1=%2").arg(shown(key), known);
    }
    for (const QString& group : file.childGroups()) {
        const KnownSection* exact = sectionNamed(group, Qt::CaseSensitive);
        const KnownSection* similar = exact ? exact : sectionNamed(group, Qt::CaseInsensitive);
        if (!exact) {
            problems << where + QStringLiteral("Bilinmeyen Bölüm [%1]").arg(shown(group)) +
                            (similar ? QStringLiteral(" (Doğrusu [%1])").arg(QLatin1String(similar->name)) : QString());
        }
        // The keys of a section that is only misspelt are looked at as if it
        // were spelt right: a key right there needs no second report.
        if (!similar) continue;
        // Between beginGroup() and endGroup() names are relative to the section, as keyNamed()
        // needs them. The group must be closed again, because load() goes on to read
        // "database/client_library" from the same object.
        file.beginGroup(group);
        for (const QString& key : file.allKeys()) {
            if (keyNamed(*similar, key, Qt::CaseSensitive)) continue;
            const char* right = keyNamed(*similar, key, Qt::CaseInsensitive);
            problems << where + QStringLiteral("[%1] Bölümünde Bilinmeyen Anahtar %2=").arg(group, shown(key)) +
                            (right ? QStringLiteral(" (Doğrusu %1=)").arg(QLatin1String(right)) : QString());
        }
        file.endGroup();
    }
}

} // namespace

Settings Settings::load(const QString& iniPath) {
    // The values are positional, in the order the struct declares its fields; reordering those
    // means reordering these.
    Settings result{{}, FbClient::kDefaultLibrary, std::nullopt, false, {}, {}};
    const QString shownPath = QDir::toNativeSeparators(iniPath);
    // Asked separately because QSettings treats a missing file as an empty one, without an error.
    if (!QFileInfo(iniPath).isFile()) {
        result.pathProblem = QStringLiteral("Ayar Dosyası Yok: %1").arg(shownPath) + pathMustBeSet();
        result.problems << result.pathProblem;
        return result;
    }
    const QString where = shownPath + QStringLiteral(": ");
    QSettings file(iniPath, QSettings::IniFormat);
    // pathProblem stays empty here, so a front end with a database path of its own still shows
    // this: the other settings are lost as well.
    if (file.status() == QSettings::AccessError) {
        result.problems << where + QStringLiteral("Dosya Okunamadı") + pathMustBeSet();
        return result;
    }
    // Not fatal: whatever QSettings could parse is still used below.
    if (file.status() == QSettings::FormatError) result.problems << where + QStringLiteral("Dosyanın Biçimi Bozuk");

    const QString path = text(file, QStringLiteral("database/path"));
    if (path.isEmpty()) {
        result.pathProblem = where + QStringLiteral("Veritabanının Yolu Yok") + pathMustBeSet();
        result.problems << result.pathProblem;
    } else if (isWindowsDrivePath(path.toStdString())) {
        // The path is kept, but databasePathUsable stays false, and that flag is what decides
        // whether to connect.
        result.databasePath = path.toStdString();
        result.pathProblem = where +
                             QStringLiteral("path=%1 Bir Windows Sürücü Yolu, Bu Sistemde Kullanılamaz").arg(path) +
                             pathMustBeSet();
        result.problems << result.pathProblem;
    } else {
        result.databasePath = path.toStdString();
        result.databasePathUsable = true;
    }
    reportUnknownNames(file, where, result.problems);

    const QString library = text(file, QStringLiteral("database/client_library"));
    if (!library.isEmpty()) result.clientLibrary = library.toStdString();
    const QString dateOrder = text(file, QStringLiteral("list/date_order"));
    if (!dateOrder.isEmpty()) {
        result.listDateOrder = RegionalSettings::dateOrderNamed(dateOrder.toStdString());
        // An unknown order leaves listDateOrder empty, so the desktop's order applies, just as
        // when the key is absent, but with a problem reported.
        if (!result.listDateOrder) {
            result.problems << where + QStringLiteral("[list] date_order=%1 Geçersiz (DMY, MDY Ya Da YMD Olmalıdır)")
                                           .arg(shown(dateOrder));
        }
    }
    return result;
}

} // namespace tesvira
