// The settings file: what it sets, and what it gets wrong, each problem named
// with the file's path.
#include "app/Settings.h"

#include "support/TempDir.h"

#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace tesvira {
namespace {

using test::TempDir;

// The three orders are accepted in either case and with spaces around them, so "dmy" and " YMD "
// count. Anything else, an empty value, a missing file or the key under another section gives no
// order at all, rather than a default one.
TEST(SettingsFile, ListDateOrderIsOneOfThreeOrNone) {
    TempDir dir;
    EXPECT_EQ(Settings::load(QString::fromStdString(dir.file("none.ini"))).listDateOrder, std::nullopt);
    using Order = RegionalSettings::DateOrder;
    struct Case {
        const char* ini;
        std::optional<Order> order;
    };
    int file = 0;
    for (const Case& c :
         {Case{"[list]\ndate_order=DMY\n", Order::DayMonthYear}, Case{"[list]\ndate_order=MDY\n", Order::MonthDayYear},
          Case{"[list]\ndate_order = YMD \n", Order::YearMonthDay},
          Case{"[list]\ndate_order=dmy\n", Order::DayMonthYear}, Case{"[list]\ndate_order=DD.MM.YYYY\n", std::nullopt},
          Case{"[list]\ndate_order=\n", std::nullopt}, Case{"[database]\ndate_order=MDY\n", std::nullopt}}) {
        SCOPED_TRACE(c.ini);
        // A file of its own each: QSettings keeps what it read of a file
        // whose size and time have not changed.
        const std::string ini = dir.file("tesvira" + std::to_string(++file) + ".ini");
        // The stream is a temporary that is destroyed at the end of this statement, so the text is
        // flushed and closed before the next line loads the file.
        std::ofstream(ini, std::ios::trunc) << c.ini;
        EXPECT_EQ(Settings::load(QString::fromStdString(ini)).listDateOrder, c.order);
    }
}

// The defaults are read from a file that does not exist, which also shows that loading such a file
// still returns usable values for the other keys.
TEST(SettingsFile, KeysOverrideTheDefaults) {
    TempDir dir;
    const Settings defaults = Settings::load(QString::fromStdString(dir.file("none.ini")));
    EXPECT_EQ(defaults.databasePath, ""); // not set
    EXPECT_EQ(defaults.clientLibrary, "libfbclient.so.2");

    struct Case {
        const char* line;
        const char* path;
    };
    int file = 0;
    // Each path is one that INI parsing could alter. QSettings splits an unquoted value at commas
    // into a list, so "/srv/a,b/eczane.fdb" has to come back as one string. In the quoted value
    // the file holds two backslashes for each one wanted, and reading halves them. The
    // "server/3050:" in front makes the Windows path a remote one and therefore usable, unlike the
    // bare drive path refused in the WindowsDrivePath case further down.
    for (const Case& c : {Case{"path=localhost/3051:/srv/eczane.fdb", "localhost/3051:/srv/eczane.fdb"},
                          Case{"path=/srv/a,b/eczane.fdb", "/srv/a,b/eczane.fdb"},
                          Case{"path=\"server/3050:C:\\\\KOVRANT\\\\DATABASE\\\\ECZANE.FDB\"",
                               "server/3050:C:\\KOVRANT\\DATABASE\\ECZANE.FDB"},
                          Case{"path=/srv/Eczane Ş.fdb", "/srv/Eczane Ş.fdb"}}) {
        SCOPED_TRACE(c.line);
        const std::string ini = dir.file("tesvira" + std::to_string(++file) + ".ini");
        std::ofstream(ini, std::ios::trunc) << "[database]\n" << c.line << "\nclient_library=/opt/fb/libfbclient.so\n";
        const Settings read = Settings::load(QString::fromStdString(ini));
        EXPECT_EQ(read.databasePath, c.path);
        EXPECT_EQ(read.clientLibrary, "/opt/fb/libfbclient.so");
        EXPECT_TRUE(read.databasePathUsable);
        EXPECT_TRUE(read.problems.isEmpty()) << read.problems.join(QLatin1Char('\n')).toStdString();
    }
}

// What the settings file gets wrong, each named with the file's path; "{}"
// stands for that path.
struct SettingsProblemCase {
    // It becomes part of the test's name, so it may hold only letters and digits and must differ
    // from case to case.
    const char* name;
    const char* ini; // nullptr: no file
    // This is independent of the problem list: an unknown key or a bad date order is reported
    // while the path stays usable.
    bool pathUsable;
    // The order counts, since the test compares the whole list as one joined string.
    std::vector<const char*> problems;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the case's name in place
// of the struct's raw bytes.
void PrintTo(const SettingsProblemCase& c, std::ostream* out) { *out << c.name; }

// The fixture has no state of its own; it only ties the parameter type to TEST_P.
class SettingsProblemTest : public ::testing::TestWithParam<SettingsProblemCase> {};

TEST_P(SettingsProblemTest, AreReportedWithTheFilesPath) {
    const SettingsProblemCase& c = GetParam();
    TempDir dir;
    const std::string ini = dir.file("tesvira.ini");
    // A null text leaves the file absent, which gives a different message from a file that is
    // there without a path. An empty string here would create an empty file instead.
    if (c.ini) std::ofstream(ini, std::ios::binary) << c.ini;
    const Settings read = Settings::load(QString::fromStdString(ini));
    QStringList expected;
    for (const char* problem : c.problems) {
        // The file's path is known only at run time, so the placeholder is filled in here.
        expected << QString::fromUtf8(problem).replace(QStringLiteral("{}"), QString::fromStdString(ini));
    }
    // Joining both lists checks number, order and wording in one comparison, and a failure prints
    // the Turkish text readably instead of as Qt objects.
    EXPECT_EQ(read.problems.join(QLatin1Char('|')).toStdString(), expected.join(QLatin1Char('|')).toStdString());
    EXPECT_EQ(read.databasePathUsable, c.pathUsable);
}

// Section and key names are matched by exact case. "[Database]" with "Path=" therefore sets
// nothing and gives three problems: first the missing path, then the section and the key, each
// with its right spelling. In KeyOutsideSections the stray key is reported, yet the path is usable
// because the proper section sets it too. A line without "=" is not reported as an unknown key, so
// NotASettingsFile yields just the missing path. An overlong key is cut after 40 characters, here
// at "202" of "2024", and closed with an ellipsis.
INSTANTIATE_TEST_SUITE_P(
    Cases, SettingsProblemTest,
    ::testing::Values(
        SettingsProblemCase{"Right",
                            "[database]\npath=/srv/eczane.fdb\nclient_library=libfbclient.so.2\n"
                            "[list]\ndate_order=DMY\n",
                            true,
                            {}},
        SettingsProblemCase{"NoFile",
                            nullptr,
                            false,
                            {"Ayar Dosyası Yok: {}\nVeritabanının Yolu Bu Dosyada [database] Bölümüne path= İle "
                             "Yazılmalıdır"}},
        SettingsProblemCase{"EmptyPath",
                            "[database]\npath=\n",
                            false,
                            {"{}: Veritabanının Yolu Yok\nVeritabanının Yolu Bu Dosyada [database] Bölümüne path= İle "
                             "Yazılmalıdır"}},
        SettingsProblemCase{"WindowsDrivePath",
                            "[database]\npath=\"C:\\\\KOVRANT\\\\DATABASE\\\\ECZANE.FDB\"\n",
                            false,
                            {"{}: path=C:\\KOVRANT\\DATABASE\\ECZANE.FDB Bir Windows Sürücü Yolu, Bu Sistemde "
                             "Kullanılamaz\nVeritabanının Yolu Bu Dosyada [database] Bölümüne path= İle Yazılmalıdır"}},
        SettingsProblemCase{"WrongCase",
                            "[Database]\nPath=/srv/eczane.fdb\n",
                            false,
                            {"{}: Veritabanının Yolu Yok\nVeritabanının Yolu Bu Dosyada [database] Bölümüne path= İle "
                             "Yazılmalıdır",
                             "{}: Bilinmeyen Bölüm [Database] (Doğrusu [database])",
                             "{}: [Database] Bölümünde Bilinmeyen Anahtar Path= (Doğrusu path=)"}},
        SettingsProblemCase{"KeyOutsideSections",
                            "path=/srv/eczane.fdb\n[database]\npath=/srv/eczane.fdb\n",
                            true,
                            {"{}: Bölüm Dışında Bilinmeyen Anahtar path= (Doğrusu [database] Bölümünde path=)"}},
        SettingsProblemCase{"UnknownKeyAndSection",
                            "[database]\npath=/srv/eczane.fdb\nuser=SYSDBA\n[yedek]\nklasor=/srv/yedek\n",
                            true,
                            {"{}: [database] Bölümünde Bilinmeyen Anahtar user=", "{}: Bilinmeyen Bölüm [yedek]"}},
        SettingsProblemCase{"InvalidDateOrder",
                            "[database]\npath=/srv/eczane.fdb\n[list]\ndate_order=XYZ\n",
                            true,
                            {"{}: [list] date_order=XYZ Geçersiz (DMY, MDY Ya Da YMD Olmalıdır)"}},
        SettingsProblemCase{"NotASettingsFile",
                            "Bu bir ayar dosyası değil, eczanenin 2024 yılı kasa defterinden kalan bir satırdır\n",
                            false,
                            {"{}: Veritabanının Yolu Yok\nVeritabanının Yolu Bu Dosyada [database] Bölümüne path= İle "
                             "Yazılmalıdır"}},
        SettingsProblemCase{"LongUnknownKeyIsCut",
                            "[database]\npath=/srv/eczane.fdb\n"
                            "Bu bir ayar dosyası değil, eczanenin 2024 yılı kasa defterinden=kalan bir satır\n",
                            true,
                            {"{}: [database] Bölümünde Bilinmeyen Anahtar Bu bir ayar dosyası değil, eczanenin 202"
                             "…="}}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace tesvira
