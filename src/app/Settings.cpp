#include "app/Settings.h"

#include "app/IniFile.h"
#include "app/Utf8Path.h"
#include "dbaccess/Database.h"
#include "dbaccess/FbClient.h"
#include "platform/DatabasePaths.h"

#include <algorithm>
#include <filesystem>
#include <initializer_list>
#include <optional>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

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

enum class Case { Sensitive, Insensitive };

char asciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool sameName(std::string_view a, std::string_view b, Case sensitivity) {
    if (sensitivity == Case::Sensitive) return a == b;
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return asciiLower(x) == asciiLower(y); });
}

const KnownSection* sectionNamed(const std::string& name, Case sensitivity) {
    for (const KnownSection& section : kKnownSections) {
        if (sameName(name, section.name, sensitivity)) return &section;
    }
    return nullptr;
}

const char* keyNamed(const KnownSection& section, const std::string& name, Case sensitivity) {
    for (const char* key : section.keys) {
        if (sameName(name, key, sensitivity)) return key;
    }
    return nullptr;
}

// A name as the file gives it, cut short when it is long (a file that is not
// a settings file at all gives names of any length): at most 40 characters.
std::string shown(const std::string& name) {
    constexpr std::size_t kLongest = 40;
    std::size_t characters = 0;
    for (std::size_t i = 0; i < name.size(); ++i) {
        if ((static_cast<unsigned char>(name[i]) & 0xC0) == 0x80) continue;
        if (++characters > kLongest) return name.substr(0, i) + "…";
    }
    return name;
}

std::string pathMustBeSet() { return "\nVeritabanının Yolu Bu Dosyada [database] Bölümüne path= İle Yazılmalıdır"; }

// The start of a problem of one line of the file.
std::string atLine(const std::string& where, int line) { return where + "Satır " + std::to_string(line) + ": "; }

std::string readingProblem(const std::string& where, const IniFile::Problem& problem) {
    switch (problem.kind) {
    case IniFile::Problem::Kind::Utf16:
        return where +
               "Dosya UTF-16 (Unicode) Olarak Kaydedilmiş, Okunamadı: UTF-8 Ya Da ANSI "
               "(Windows-1254) Olarak Kaydedilmelidir" +
               pathMustBeSet();
    case IniFile::Problem::Kind::QuoteNotClosed:
        return atLine(where, problem.line) + shown(problem.name) +
               "= Değeri Tırnakla Başlıyor, Sonunda Tırnakla Bitmiyor: " + shown(problem.text);
    case IniFile::Problem::Kind::UnknownEscape:
        return atLine(where, problem.line) + shown(problem.name) +
               "= Değerinde Tırnak İçinde Tek Ters Bölü Var, Okunurken Düşer: " + shown(problem.text) +
               " (Tırnak İçinde Ters Bölü İki Kez Yazılır; Tırnaksız Değer Olduğu Gibi Okunur)";
    case IniFile::Problem::Kind::NotUnderstood:
        break;
    }
    return atLine(where, problem.line) + "Ayar Satırı Değil: " + shown(problem.text) +
           " (Ayarlar [bölüm] Ve ad=değer Satırlarıdır, Açıklama Satırı ; Ya Da # İle Başlar)";
}

// Keys outside every section, section lines, and the keys of each section:
// the unknown ones, with the right spelling where only the case differs, in
// the order of their lines.
void reportUnknownNames(const IniFile& file, const std::string& where, std::vector<std::string>& problems) {
    std::vector<std::pair<int, std::string>> unknown;
    for (const IniFile::SectionLine& line : file.sections) {
        const std::string& group = line.name;
        if (sectionNamed(group, Case::Sensitive)) continue;
        const KnownSection* similar = sectionNamed(group, Case::Insensitive);
        unknown.emplace_back(line.line, atLine(where, line.line) + "Bilinmeyen Bölüm [" + shown(group) + "]" +
                                            (similar ? " (Doğrusu [" + std::string(similar->name) + "])" : ""));
    }
    for (const IniFile::Entry& entry : file.entries) {
        const std::string& key = entry.name;
        if (entry.section.empty()) {
            std::string known;
            for (const KnownSection& section : kKnownSections) {
                if (const char* name = keyNamed(section, key, Case::Insensitive)) {
                    known = " (Doğrusu [" + std::string(section.name) + "] Bölümünde " + name + "=)";
                }
            }
            unknown.emplace_back(
                entry.line, atLine(where, entry.line) + "Bölüm Dışında Bilinmeyen Anahtar " + shown(key) + "=" + known);
            continue;
        }
        // The keys of a section that is only misspelt are looked at as if it
        // were spelt right: a key right there needs no second report.
        const std::string& group = entry.section;
        const KnownSection* similar = sectionNamed(group, Case::Insensitive);
        if (!similar || keyNamed(*similar, key, Case::Sensitive)) continue;
        const char* right = keyNamed(*similar, key, Case::Insensitive);
        unknown.emplace_back(entry.line, atLine(where, entry.line) + "[" + shown(group) +
                                             "] Bölümünde Bilinmeyen Anahtar " + shown(key) + "=" +
                                             (right ? " (Doğrusu " + std::string(right) + "=)" : ""));
    }
    std::stable_sort(unknown.begin(), unknown.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (auto& [line, problem] : unknown) problems.push_back(std::move(problem));
}

// Whether the file writes a database path that is not read: path= of
// another case, in another section or outside every section, a quoted value
// not closed, or lines after a section line that is not understood (they set
// nothing, and one of them may be path=). Such a file does not leave path=
// unset: it names a database, only not in a form that can be read.
bool pathWrittenButNotRead(const IniFile& file) {
    for (const IniFile::Entry& entry : file.entries) {
        if (sameName(entry.name, "path", Case::Insensitive) && !(entry.section == "database" && entry.name == "path")) {
            return true;
        }
    }
    for (const IniFile::Problem& problem : file.problems) {
        if (problem.kind == IniFile::Problem::Kind::QuoteNotClosed &&
            sameName(problem.name, "path", Case::Insensitive)) {
            return true;
        }
        if (problem.kind == IniFile::Problem::Kind::NotUnderstood && problem.text.starts_with('[')) return true;
    }
    return false;
}

} // namespace

Settings Settings::load(const std::string& iniPath) {
    Settings result{{}, FbClient::kDefaultLibrary, std::nullopt, false, {}, {}};
    const std::string& shownPath = iniPath;
    std::error_code error;
    if (!std::filesystem::is_regular_file(utf8Path(iniPath), error)) {
        // Windows: without a settings file the database is at its default.
        if (*platform::kDefaultDatabasePath) {
            result.databasePath = platform::kDefaultDatabasePath;
            result.databasePathUsable = true;
            return result;
        }
        result.pathProblem = "Ayar Dosyası Yok: " + shownPath + pathMustBeSet();
        result.problems.push_back(result.pathProblem);
        return result;
    }
    const std::string where = shownPath + ": ";
    const std::optional<IniFile> file = IniFile::read(utf8Path(iniPath));
    if (!file) {
        result.problems.push_back(where + "Dosya Okunamadı" + pathMustBeSet());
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
        result.problems.push_back(readingProblem(where, problem));
    }
    if (notUnderstood > kLinesNamed) {
        result.problems.push_back(where + "Ayar Satırı Olmayan " + std::to_string(notUnderstood - kLinesNamed) +
                                  " Satır Daha Var (İlki Satır " + std::to_string(firstNotNamed) + ")");
    }
    if (file->encoding == IniFile::Encoding::Utf16) return result;

    const IniFile::Entry* pathEntry = file->find("database", "path");
    const std::string path = pathEntry ? pathEntry->value : std::string();
    if (path.empty() && *platform::kDefaultDatabasePath && !pathWrittenButNotRead(*file)) {
        // Windows: an unset path= is the pharmacy program's own path.
        result.databasePath = platform::kDefaultDatabasePath;
        result.databasePathUsable = true;
    } else if (path.empty()) {
        result.pathProblem =
            (pathEntry ? atLine(where, pathEntry->line) : where) + "Veritabanının Yolu Yok" + pathMustBeSet();
        result.problems.push_back(result.pathProblem);
    } else if (!platform::kDrivePathsAreLocal && isWindowsDrivePath(path)) {
        result.databasePath = path;
        result.pathProblem = atLine(where, pathEntry->line) + "path=" + path +
                             " Bir Windows Sürücü Yolu, Bu Sistemde Kullanılamaz" + pathMustBeSet();
        result.problems.push_back(result.pathProblem);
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
            result.problems.push_back(atLine(where, dateOrder->line) + "[list] date_order=" + shown(dateOrder->value) +
                                      " Geçersiz (DMY, MDY Ya Da YMD Olmalıdır)");
        }
    }
    return result;
}

} // namespace tesvira
