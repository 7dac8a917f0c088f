// The settings file: what it sets, and what it gets wrong, each problem named
// with the file's path.
#include "app/Settings.h"
#include "app/Utf8Path.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace tesvira {
namespace {

using test::TempDir;

// What an unset path= means: nothing on Linux, where path= is required; the
// pharmacy program's database on Windows.
#ifdef _WIN32
constexpr bool kWindows = true;
const char* const kUnsetPath = "C:\\KOVRANT\\DATABASE\\ECZANE.FDB";
#else
// An ordinary constant, not a macro tested at each use, so the expectations for both systems are
// compiled on each of them and one that no longer builds shows up on either.
constexpr bool kWindows = false;
// Empty, not null: it is compared with a std::string, which a null pointer must not be, and in an
// Outcome a null path would mean that the path is not checked at all.
const char* const kUnsetPath = "";
#endif

// Puts the separator between the lines only: "a" and "b" with "|" give "a|b", one line gives
// itself and no lines give an empty string. Comparing two joined lists therefore checks their
// texts, their number and their order in one expectation, and a failure prints both lists whole.
std::string joined(const std::vector<std::string>& lines, const char* between) {
    std::string all;
    for (std::size_t i = 0; i < lines.size(); ++i) all += (i == 0 ? "" : between) + lines[i];
    return all;
}

// The value is matched without regard to case and with the spaces around it dropped, so "dmy" and
// " YMD " both count. A pattern such as DD.MM.YYYY, an empty value and the right key under
// [database] all leave the order unset, the same result as having no file.
TEST(SettingsFile, ListDateOrderIsOneOfThreeOrNone) {
    TempDir dir;
    // Nothing has been written under this name, so this also holds load() to returning normally
    // when the file does not exist.
    EXPECT_EQ(Settings::load(dir.file("none.ini")).listDateOrder, std::nullopt);
    using Order = RegionalSettings::DateOrder;
    struct Case {
        const char* ini;
        // An empty optional is equal only to another empty one, so the rows with std::nullopt fail
        // as soon as any order at all is read.
        std::optional<Order> order;
    };
    // Raised before each use, so the rows get tesvira1.ini, tesvira2.ini and so on, and no row can
    // read what an earlier one left behind.
    int file = 0;
    for (const Case& c :
         {Case{"[list]\ndate_order=DMY\n", Order::DayMonthYear}, Case{"[list]\ndate_order=MDY\n", Order::MonthDayYear},
          Case{"[list]\ndate_order = YMD \n", Order::YearMonthDay},
          Case{"[list]\ndate_order=dmy\n", Order::DayMonthYear}, Case{"[list]\ndate_order=DD.MM.YYYY\n", std::nullopt},
          Case{"[list]\ndate_order=\n", std::nullopt}, Case{"[database]\ndate_order=MDY\n", std::nullopt}}) {
        // Adds the row's text to any failure below; without it the loop would report the same line
        // whichever row failed.
        SCOPED_TRACE(c.ini);
        const std::string ini = dir.file("tesvira" + std::to_string(++file) + ".ini");
        // The stream is a temporary that is destroyed at the end of this statement, which flushes
        // and closes the file. A named stream still open at the next line could leave load()
        // reading an empty file.
        std::ofstream(ini, std::ios::trunc) << c.ini;
        EXPECT_EQ(Settings::load(ini).listDateOrder, c.order);
    }
}

// Each row gives one path= line and the value it must yield, and a second key follows it in the
// file. Both must replace the defaults, and a well-formed line must leave no problem behind.
TEST(SettingsFile, KeysOverrideTheDefaults) {
    TempDir dir;
    // Loaded from a name that has no file, so whatever is set here comes from the defaults alone.
    const Settings defaults = Settings::load(dir.file("none.ini"));
    EXPECT_EQ(defaults.databasePath, kUnsetPath);
    EXPECT_EQ(defaults.clientLibrary, "libfbclient.so.2");

    struct Case {
        const char* line;
        const char* path;
    };
    int file = 0;
    // Escapes count only inside quotes: the quoted row holds doubled backslashes in the file and
    // reads with single ones and without its quotes, while the unquoted \x41 stays four characters
    // and does not become "A". In the last row 0xDE is followed by a dot, which cannot continue a
    // UTF-8 sequence, so the file is not valid UTF-8 and the byte has to be taken from the Turkish
    // code page.
    for (const Case& c :
         {Case{"path=localhost/3051:/srv/eczane.fdb", "localhost/3051:/srv/eczane.fdb"},
          Case{"path=/srv/a,b/eczane.fdb", "/srv/a,b/eczane.fdb"},
          Case{"path=\"server/3050:C:\\\\KOVRANT\\\\DATABASE\\\\ECZANE.FDB\"",
               "server/3050:C:\\KOVRANT\\DATABASE\\ECZANE.FDB"},
          Case{"path=/srv/Eczane Ş.fdb", "/srv/Eczane Ş.fdb"},
          // Read as written: no escapes, no comment after the
          // value, no list of values.
          Case{"path=/srv/kasa;2024.fdb", "/srv/kasa;2024.fdb"}, Case{"path=/srv/a, b.fdb", "/srv/a, b.fdb"},
          Case{"path=/srv/yedek\\x41\\new.fdb", "/srv/yedek\\x41\\new.fdb"}, Case{"path=/srv/#1.fdb", "/srv/#1.fdb"},
          // An ANSI file of a Turkish Windows (0xDE is "Ş").
          Case{"path=/srv/Eczane \xDE.fdb", "/srv/Eczane Ş.fdb"}}) {
        SCOPED_TRACE(c.line);
        const std::string ini = dir.file("tesvira" + std::to_string(++file) + ".ini");
        // client_library= comes straight after the path in every row, so a value that ran on past
        // the end of its line would spoil both expectations. The stream is in text mode, which on
        // Windows ends the lines with CR LF.
        std::ofstream(ini, std::ios::trunc) << "[database]\n" << c.line << "\nclient_library=/opt/fb/libfbclient.so\n";
        const Settings read = Settings::load(ini);
        EXPECT_EQ(read.databasePath, c.path);
        EXPECT_EQ(read.clientLibrary, "/opt/fb/libfbclient.so");
        // This holds for server/3050:C:\KOVRANT\... on Linux too: the drive letter comes after a
        // server's name, so the path is not a drive path of this system, unlike the
        // WindowsDrivePath row further down.
        EXPECT_TRUE(read.databasePathUsable);
        EXPECT_TRUE(read.problems.empty()) << joined(read.problems, "\n");
    }
}

// A home such as /home/şükrü: the file is found by its name as the file
// system holds it.
TEST(SettingsFile, IsReadInAFolderWithTurkishLettersInItsName) {
    TempDir dir;
    // The u8 literal makes the path convert the name from UTF-8 on every system; a plain literal
    // would be taken in the ANSI code page on Windows and could name another folder.
    const std::filesystem::path folder = dir.path() / u8"Şükrü Eczanesi";
    std::filesystem::create_directory(folder);
    // Opened through the path object itself, so the file lies in the right folder whatever
    // utf8String() does, and only the load below depends on the conversion to text and back.
    std::ofstream(folder / "tesvira.ini", std::ios::binary) << "[database]\npath=/srv/eczane.fdb\n";
    const Settings read = Settings::load(utf8String(folder / "tesvira.ini"));
    EXPECT_TRUE(read.problems.empty()) << joined(read.problems, "\n");
    EXPECT_EQ(read.databasePath, "/srv/eczane.fdb");
}

// Writes each 16-bit unit low byte first: "[" (U+005B) becomes 5B 00, and the mark U+FEFF becomes
// FF FE, the two bytes that show this byte order. The result holds zero bytes, so it has to stay a
// std::string with its length and never pass through a C string.
std::string utf16LittleEndian(std::u16string_view text) {
    std::string bytes;
    for (const char16_t unit : text) {
        bytes += static_cast<char>(unit & 0xFF);
        bytes += static_cast<char>(unit >> 8);
    }
    return bytes;
}

// What the settings file gets wrong, each named with the file's path and the
// line where there is one; "{}" stands for that path. On Windows a drive path
// is usable and an unset path= is the pharmacy program's database: the cases
// that differ there say what Windows reads. A path= that is written but
// cannot be read (a misspelt name, a quote not closed, a section line not
// understood) is no unset one on either system.
struct SettingsProblemCase {
    // What one system is expected to read. The case's own three fields have the same meaning and
    // the same order, which lets the test build an Outcome from them.
    struct Outcome {
        bool pathUsable;
        std::vector<const char*> problems;
        const char* path = nullptr; // when given: the database path read
    };
    // Also the ending of the test's name, so it must be unique among the rows and made of ASCII
    // letters, digits or underscores, as GoogleTest requires.
    const char* name;
    // No value and an empty string differ: the first writes no file, the second would write an
    // empty one.
    std::optional<std::string> ini; // none: no file
    // Independent of the problems: UnknownKeyAndSection reports two and its path is still usable.
    bool pathUsable;
    // In the order load() reports them: lines it could not understand first, then the database
    // path, then unknown sections and keys. Line numbers start at 1 and count every line of the
    // file, section lines included.
    std::vector<const char*> problems;
    const char* path = nullptr;
    // Replaces all three expectations together, with nothing merged: an Outcome that leaves its
    // path null drops the path check on Windows even where the row itself gives one.
    std::optional<Outcome> onWindows = std::nullopt; // none: as above
};

// GoogleTest finds this by the argument's type, so it must stay in the namespace of
// SettingsProblemCase. Without it a failure would show the parameter as raw bytes.
void PrintTo(const SettingsProblemCase& c, std::ostream* out) { *out << c.name; }

class SettingsProblemTest : public ::testing::TestWithParam<SettingsProblemCase> {};

TEST_P(SettingsProblemTest, AreReportedWithTheFilesPath) {
    const SettingsProblemCase& c = GetParam();
    // Chosen once here, so the checks below are the same for both systems. For NoFile that means
    // one problem on Linux, but on Windows no problem and the default path.
    const SettingsProblemCase::Outcome outcome =
        kWindows && c.onWindows ? *c.onWindows : SettingsProblemCase::Outcome{c.pathUsable, c.problems, c.path};
    TempDir dir;
    const std::string ini = dir.file("tesvira.ini");
    // Binary, because the exact bytes matter: text mode on Windows would put a CR before each LF
    // byte, which would double the CR of the CR LF rows and shift the byte pairs of the UTF-16
    // one.
    if (c.ini) std::ofstream(ini, std::ios::binary) << *c.ini;
    const Settings read = Settings::load(ini);
    std::vector<std::string> expected;
    for (const char* problem : outcome.problems) {
        std::string text = problem;
        // The search goes on after the inserted path, not at its start, so a path that itself
        // contained "{}" would not be replaced again without end.
        for (std::size_t at = text.find("{}"); at != std::string::npos; at = text.find("{}", at + ini.size())) {
            text.replace(at, 2, ini);
        }
        expected.push_back(text);
    }
    // Joined with "|" because several messages contain a line break of their own, which would blur
    // where one ends and the next begins.
    EXPECT_EQ(joined(read.problems, "|"), joined(expected, "|"));
    EXPECT_EQ(read.databasePathUsable, outcome.pathUsable);
    // Null means that the row makes no claim about the path; an empty string would be a claim and
    // would be compared.
    if (outcome.path) {
        EXPECT_EQ(read.databasePath, outcome.path);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SettingsProblemTest,
    ::testing::Values(
        SettingsProblemCase{"Right",
                            "[database]\npath=/srv/eczane.fdb\nclient_library=libfbclient.so.2\n"
                            "[list]\ndate_order=DMY\n",
                            true,
                            {}},
        SettingsProblemCase{"NoFile",
                            std::nullopt,
                            false,
                            {"Ayar Dosyası Yok: {}\nVeritabanının Yolu Bu Dosyada [database] Bölümüne path= İle "
                             "Yazılmalıdır"},
                            nullptr,
                            SettingsProblemCase::Outcome{true, {}, kUnsetPath}},
        SettingsProblemCase{
            "EmptyPath",
            "[database]\npath=\n",
            false,
            {"{}: Satır 2: Veritabanının Yolu Yok\nVeritabanının Yolu Bu Dosyada [database] Bölümüne path= İle "
             "Yazılmalıdır"},
            nullptr,
            SettingsProblemCase::Outcome{true, {}, kUnsetPath}},
        SettingsProblemCase{"WindowsDrivePath",
                            "[database]\npath=\"C:\\\\KOVRANT\\\\DATABASE\\\\ECZANE.FDB\"\n",
                            false,
                            {"{}: Satır 2: path=C:\\KOVRANT\\DATABASE\\ECZANE.FDB Bir Windows Sürücü Yolu, Bu Sistemde "
                             "Kullanılamaz\nVeritabanının Yolu Bu Dosyada [database] Bölümüne path= İle Yazılmalıdır"},
                            nullptr,
                            SettingsProblemCase::Outcome{true, {}, "C:\\KOVRANT\\DATABASE\\ECZANE.FDB"}},
        SettingsProblemCase{"WrongCase",
                            "[Database]\nPath=/srv/eczane.fdb\n",
                            false,
                            {"{}: Veritabanının Yolu Yok\nVeritabanının Yolu Bu Dosyada [database] Bölümüne path= İle "
                             "Yazılmalıdır",
                             "{}: Satır 1: Bilinmeyen Bölüm [Database] (Doğrusu [database])",
                             "{}: Satır 2: [Database] Bölümünde Bilinmeyen Anahtar Path= (Doğrusu path=)"}},
        SettingsProblemCase{
            "KeyOutsideSections",
            "path=/srv/eczane.fdb\n[database]\npath=/srv/eczane.fdb\n",
            true,
            {"{}: Satır 1: Bölüm Dışında Bilinmeyen Anahtar path= (Doğrusu [database] Bölümünde path=)"}},
        // Only outside every section: no unset path= either, on Windows
        // neither (it names a database, not the default one).
        SettingsProblemCase{
            "PathOnlyOutsideSections",
            "path=D:\\KOVRANT\\ECZANE.FDB\n[list]\ndate_order=DMY\n",
            false,
            {"{}: Veritabanının Yolu Yok\nVeritabanının Yolu Bu Dosyada [database] Bölümüne path= İle "
             "Yazılmalıdır",
             "{}: Satır 1: Bölüm Dışında Bilinmeyen Anahtar path= (Doğrusu [database] Bölümünde path=)"}},
        SettingsProblemCase{
            "UnknownKeyAndSection",
            "[database]\npath=/srv/eczane.fdb\nuser=SYSDBA\n[yedek]\nklasor=/srv/yedek\n",
            true,
            {"{}: Satır 3: [database] Bölümünde Bilinmeyen Anahtar user=", "{}: Satır 4: Bilinmeyen Bölüm [yedek]"}},
        SettingsProblemCase{"InvalidDateOrder",
                            "[database]\npath=/srv/eczane.fdb\n[list]\ndate_order=XYZ\n",
                            true,
                            {"{}: Satır 4: [list] date_order=XYZ Geçersiz (DMY, MDY Ya Da YMD Olmalıdır)"}},
        SettingsProblemCase{"NotASettingsFile",
                            "Bu bir ayar dosyası değil, eczanenin 2024 yılı kasa defterinden kalan bir satırdır\n",
                            false,
                            {"{}: Satır 1: Ayar Satırı Değil: Bu bir ayar dosyası değil, eczanenin 202… (Ayarlar "
                             "[bölüm] Ve ad=değer Satırlarıdır, Açıklama Satırı ; Ya Da # İle Başlar)",
                             "{}: Veritabanının Yolu Yok\nVeritabanının Yolu Bu Dosyada [database] Bölümüne path= İle "
                             "Yazılmalıdır"},
                            nullptr,
                            SettingsProblemCase::Outcome{
                                true,
                                {"{}: Satır 1: Ayar Satırı Değil: Bu bir ayar dosyası değil, eczanenin 202… "
                                 "(Ayarlar [bölüm] Ve ad=değer Satırlarıdır, Açıklama Satırı ; Ya Da # İle Başlar)"},
                                kUnsetPath}},
        SettingsProblemCase{
            "LongUnknownKeyIsCut",
            "[database]\npath=/srv/eczane.fdb\n"
            "Bu bir ayar dosyası değil, eczanenin 2024 yılı kasa defterinden=kalan bir satır\n",
            true,
            {"{}: Satır 3: [database] Bölümünde Bilinmeyen Anahtar Bu bir ayar dosyası değil, eczanenin 202"
             "…="}},
        // An unquoted drive path reads as written and is refused here, before
        // the client would take "C" for a server.
        SettingsProblemCase{"UnquotedWindowsDrivePath",
                            "[database]\r\npath=C:\\KOVRANT\\DATABASE\\ECZANE.FDB\r\n",
                            false,
                            {"{}: Satır 2: path=C:\\KOVRANT\\DATABASE\\ECZANE.FDB Bir Windows Sürücü Yolu, Bu "
                             "Sistemde Kullanılamaz\nVeritabanının Yolu Bu Dosyada [database] Bölümüne path= İle "
                             "Yazılmalıdır"},
                            "C:\\KOVRANT\\DATABASE\\ECZANE.FDB",
                            SettingsProblemCase::Outcome{true, {}, "C:\\KOVRANT\\DATABASE\\ECZANE.FDB"}},
        // Notepad's UTF-8 starts with the byte-order mark.
        SettingsProblemCase{
            "ByteOrderMark", "\xEF\xBB\xBF[database]\r\npath=/srv/Eczane Ş.fdb\r\n", true, {}, "/srv/Eczane Ş.fdb"},
        SettingsProblemCase{"HashComments",
                            "# Tesvira\n[database]\n  # path=/srv/eski.fdb\npath=/srv/eczane.fdb\n#[list]\n",
                            true,
                            {},
                            "/srv/eczane.fdb"},
        SettingsProblemCase{
            "LastOfTwoPaths", "[database]\npath=/srv/eski.fdb\npath=/srv/eczane.fdb\n", true, {}, "/srv/eczane.fdb"},
        // Notepad's "Unicode": UTF-16, little end first, with its mark.
        SettingsProblemCase{
            "Utf16",
            utf16LittleEndian(u"\uFEFF[database]\r\npath=/srv/eczane.fdb\r\n"),
            false,
            {"{}: Dosya UTF-16 (Unicode) Olarak Kaydedilmiş, Okunamadı: UTF-8 Ya Da ANSI (Windows-1254) "
             "Olarak Kaydedilmelidir\nVeritabanının Yolu Bu Dosyada [database] Bölümüne path= İle "
             "Yazılmalıdır"}},
        SettingsProblemCase{"QuotedValueNotClosed",
                            "[database]\npath=\"/srv/eczane.fdb\n",
                            false,
                            {"{}: Satır 2: path= Değeri Tırnakla Başlıyor, Sonunda Tırnakla Bitmiyor: "
                             "path=\"/srv/eczane.fdb",
                             "{}: Veritabanının Yolu Yok\nVeritabanının Yolu Bu Dosyada [database] Bölümüne path= İle "
                             "Yazılmalıdır"}},
        // Quoted with its backslashes not doubled: read as before (the
        // backslashes drop), and said.
        SettingsProblemCase{"QuotedSingleBackslashes",
                            "[database]\npath=\"srv:C:\\KOVRANT\\ECZANE.FDB\"\n",
                            true,
                            {"{}: Satır 2: path= Değerinde Tırnak İçinde Tek Ters Bölü Var, Okunurken Düşer: "
                             "path=\"srv:C:\\KOVRANT\\ECZANE.FDB\" (Tırnak İçinde Ters Bölü İki Kez Yazılır; "
                             "Tırnaksız Değer Olduğu Gibi Okunur)"},
                            "srv:C:OVRANTCZANE.FDB"},
        SettingsProblemCase{"ManyLinesNotUnderstood",
                            "bir\niki\n[database]\nüç\ndört\nbeş\naltı\nyedi\npath=/srv/eczane.fdb\n",
                            true,
                            {"{}: Satır 1: Ayar Satırı Değil: bir (Ayarlar [bölüm] Ve ad=değer Satırlarıdır, Açıklama "
                             "Satırı ; Ya Da # İle Başlar)",
                             "{}: Satır 2: Ayar Satırı Değil: iki (Ayarlar [bölüm] Ve ad=değer Satırlarıdır, Açıklama "
                             "Satırı ; Ya Da # İle Başlar)",
                             "{}: Satır 4: Ayar Satırı Değil: üç (Ayarlar [bölüm] Ve ad=değer Satırlarıdır, Açıklama "
                             "Satırı ; Ya Da # İle Başlar)",
                             "{}: Satır 5: Ayar Satırı Değil: dört (Ayarlar [bölüm] Ve ad=değer Satırlarıdır, Açıklama "
                             "Satırı ; Ya Da # İle Başlar)",
                             "{}: Satır 6: Ayar Satırı Değil: beş (Ayarlar [bölüm] Ve ad=değer Satırlarıdır, Açıklama "
                             "Satırı ; Ya Da # İle Başlar)",
                             "{}: Ayar Satırı Olmayan 2 Satır Daha Var (İlki Satır 7)"},
                            "/srv/eczane.fdb"},
        SettingsProblemCase{"SectionLineWithANote",
                            "[database] ; Kovrant\npath=/srv/eczane.fdb\n",
                            false,
                            {"{}: Satır 1: Ayar Satırı Değil: [database] ; Kovrant (Ayarlar [bölüm] Ve ad=değer "
                             "Satırlarıdır, Açıklama Satırı ; Ya Da # İle Başlar)",
                             "{}: Veritabanının Yolu Yok\nVeritabanının Yolu Bu Dosyada [database] Bölümüne path= İle "
                             "Yazılmalıdır"}}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace tesvira
