// The program's folder: beside the executable when tesvira.ini lies there,
// otherwise ~/Tesvira, made on first use with a settings template and
// OKUBENI.txt, never overwriting what the user put there.
#include "app/ProgramFolder.h"
#include "app/Settings.h"
#include "app/Utf8Path.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <unistd.h>

#include <pwd.h>
#endif

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace tesvira {
namespace {

namespace fs = std::filesystem;
using test::fileText;
using test::TempDir;

// As the program names paths: UTF-8 (on Windows not the ANSI code page).
std::string path(const fs::path& file) { return utf8String(file); }

std::string joined(const std::vector<std::string>& lines) {
    std::string all;
    for (const std::string& line : lines) all += line + '\n';
    return all;
}

void writeFile(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

class ProgramFolderTest : public ::testing::Test {
protected:
    ProgramFolderTest() {
        fs::create_directories(bin);
        fs::create_directories(home);
    }
    ProgramFolder decide() const { return ProgramFolder::decide(path(bin), path(home)); }

    TempDir dir;
    fs::path bin = dir.path() / "bin";
    fs::path home = dir.path() / "ev";
    fs::path homeFolder = home / "Tesvira";
};

TEST_F(ProgramFolderTest, SettingsBesideTheExecutableKeepEverythingThere) {
    writeFile(bin / "tesvira.ini", "[database]\npath=/x.fdb\n");
    const ProgramFolder folder = decide();
    EXPECT_EQ(folder.mode(), ProgramFolder::Mode::Portable);
    EXPECT_FALSE(folder.installed());
    EXPECT_EQ(folder.path(), path(bin));
    EXPECT_EQ(folder.settingsPath(), path(bin / "tesvira.ini"));
    EXPECT_EQ(folder.prepare(), std::nullopt);
    EXPECT_FALSE(fs::exists(homeFolder));
    EXPECT_FALSE(fs::exists(bin / "OKUBENI.txt"));
    EXPECT_EQ(fileText(bin / "tesvira.ini"), "[database]\npath=/x.fdb\n");
}

// Without tesvira.ini beside the executable the folder is HOME's Tesvira;
// preparing it makes the folder with the template and the read-me. The
// template read as it is reports only the missing database path (no key of
// it is unknown; on Windows nothing at all, the path being the pharmacy
// program's default), and with its examples uncommented it is a valid file
// that sets every key.
TEST_F(ProgramFolderTest, WithoutSettingsBesideTheExecutableTheHomeFolderIsMadeWithItsFiles) {
    const ProgramFolder folder = decide();
    EXPECT_EQ(folder.mode(), ProgramFolder::Mode::Installed);
    EXPECT_EQ(folder.path(), path(homeFolder));
    EXPECT_EQ(folder.settingsPath(), path(homeFolder / "tesvira.ini"));
    EXPECT_FALSE(fs::exists(homeFolder)) << "deciding alone makes nothing";

    EXPECT_EQ(folder.prepare(), std::nullopt);
    ASSERT_TRUE(fs::is_directory(homeFolder));
    const std::string ini = fileText(homeFolder / "tesvira.ini");
    EXPECT_EQ(ini, ProgramFolder::settingsTemplate());
    EXPECT_EQ(fileText(homeFolder / "OKUBENI.txt"), ProgramFolder::readMe());
    EXPECT_FALSE(fs::exists(bin / "tesvira.ini"));

    const bool windows = ProgramFolder::thisSystem() == ProgramFolder::System::Windows;
    const Settings asWritten = Settings::load(folder.settingsPath());
    if (windows) {
        EXPECT_TRUE(asWritten.problems.empty()) << joined(asWritten.problems);
        EXPECT_TRUE(asWritten.databasePathUsable);
        EXPECT_EQ(asWritten.databasePath, "C:\\KOVRANT\\DATABASE\\ECZANE.FDB");
    } else {
        ASSERT_EQ(asWritten.problems.size(), 1u) << joined(asWritten.problems);
        EXPECT_EQ(asWritten.problems[0], folder.settingsPath() +
                                             ": Veritabanının Yolu Yok\nVeritabanının Yolu Bu Dosyada "
                                             "[database] Bölümüne path= İle Yazılmalıdır");
        EXPECT_FALSE(asWritten.databasePathUsable);
    }

    // The first example of each key, uncommented.
    std::string filled = ini;
    for (const std::string key : {"path=", "client_library=", "date_order="}) {
        const std::size_t at = filled.find("\n;" + key);
        ASSERT_NE(at, std::string::npos) << key;
        filled.erase(at + 1, 1);
    }
    writeFile(homeFolder / "tesvira.ini", filled);
    const Settings uncommented = Settings::load(folder.settingsPath());
    EXPECT_TRUE(uncommented.problems.empty()) << joined(uncommented.problems);
    EXPECT_TRUE(uncommented.databasePathUsable);
    EXPECT_EQ(uncommented.databasePath, windows ? "D:\\KOVRANT\\DATABASE\\ECZANE.FDB" : "/home/eczane/ECZANE.FDB");
    EXPECT_EQ(uncommented.clientLibrary,
              windows ? "C:\\Program Files (x86)\\Firebird\\Firebird_2_5\\bin\\fbclient.dll" : "libfbclient.so.2");
    EXPECT_EQ(uncommented.listDateOrder, RegionalSettings::DateOrder::DayMonthYear);
}

TEST_F(ProgramFolderTest, ReadMeTellsWhatGoesInTheFolder) {
    struct Case {
        ProgramFolder::System system;
        std::vector<std::string> topics;
    };
    const Case cases[] = {
        {ProgramFolder::System::Posix,
         {"KAMUSTOK.TXT", "path=", "sunucu:yol", "tesvira --set-password", "kimlik deposu", "Raporlar"}},
        // Where Windows keeps the password, how it is set and removed, and
        // how the journal opens in Excel whatever the list separator.
        {ProgramFolder::System::Windows,
         {"KAMUSTOK.TXT", "path=", "sunucu:yol", "tesvira --set-password", "tesvira --forget-password",
          "Kimlik Bilgileri Yöneticisi", "Tesvira/SYSDBA", "Raporlar", "Excel", "Noktalı virgül", "UTF-8"}},
    };
    for (const Case& c : cases) {
        const std::string readMe = ProgramFolder::readMe(c.system);
        for (const std::string& topic : c.topics) {
            EXPECT_NE(readMe.find(topic), std::string::npos) << topic;
        }
    }
    // The Windows settings template names the same store.
    EXPECT_NE(ProgramFolder::settingsTemplate(ProgramFolder::System::Windows).find("Kimlik Bilgileri Yöneticisi"),
              std::string::npos);
}

// Windows' rule, decided and prepared here with its System: a list beside
// the executable keeps everything there too (the list beside the .exe, as the
// pharmacies keep it), while on Linux only tesvira.ini does.
TEST_F(ProgramFolderTest, OnWindowsTheListBesideTheExecutableKeepsEverythingThere) {
    writeFile(bin / "KAMUSTOK.TXT", "");
    const ProgramFolder windows = ProgramFolder::decide(path(bin), path(home), ProgramFolder::System::Windows);
    EXPECT_EQ(windows.mode(), ProgramFolder::Mode::Portable);
    EXPECT_EQ(windows.path(), path(bin));
    const ProgramFolder posix = ProgramFolder::decide(path(bin), path(home), ProgramFolder::System::Posix);
    EXPECT_EQ(posix.mode(), ProgramFolder::Mode::Installed);
    EXPECT_EQ(posix.path(), path(homeFolder));
}

// Windows' templates: a UTF-8 byte-order mark, every line ended by CR LF, the
// Windows examples and the default path, written by prepare() as they are;
// with the first example uncommented the settings reader takes the Windows
// path whole (backslashes literal; whether it is usable is the system's
// rule, Settings' own tests).
TEST_F(ProgramFolderTest, OnWindowsTheFilesHaveAByteOrderMarkCrLfAndWindowsExamples) {
    const ProgramFolder folder = ProgramFolder::decide(path(bin), path(home), ProgramFolder::System::Windows);
    ASSERT_EQ(folder.mode(), ProgramFolder::Mode::Installed);
    EXPECT_EQ(folder.prepare(), std::nullopt);
    for (const fs::path& file : {homeFolder / "tesvira.ini", homeFolder / "OKUBENI.txt"}) {
        const std::string text = fileText(file);
        EXPECT_EQ(text.substr(0, 3), "\xEF\xBB\xBF") << file;
        EXPECT_EQ(text.substr(text.size() - 2), "\r\n") << file;
        for (std::size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at + 1)) {
            ASSERT_TRUE(at > 0 && text[at - 1] == '\r') << file << " has a bare LF at " << at;
        }
        EXPECT_NE(text.find("C:\\KOVRANT\\DATABASE\\ECZANE.FDB"), std::string::npos) << file;
        EXPECT_EQ(text.find("/home/"), std::string::npos) << file << " has a Linux example";
    }
    EXPECT_EQ(fileText(homeFolder / "tesvira.ini"), ProgramFolder::settingsTemplate(ProgramFolder::System::Windows));
    EXPECT_EQ(fileText(homeFolder / "OKUBENI.txt"), ProgramFolder::readMe(ProgramFolder::System::Windows));

    std::string filled = fileText(homeFolder / "tesvira.ini");
    const std::size_t at = filled.find("\n;path=");
    ASSERT_NE(at, std::string::npos);
    filled.erase(at + 1, 1);
    writeFile(homeFolder / "tesvira.ini", filled);
    const Settings uncommented = Settings::load(folder.settingsPath());
    EXPECT_EQ(uncommented.databasePath, "D:\\KOVRANT\\DATABASE\\ECZANE.FDB");
}

// What the user put there stays: a settings file of their own, a read-me
// they edited; only what is missing is written.
TEST_F(ProgramFolderTest, ExistingFilesAreNeverOverwritten) {
    fs::create_directories(homeFolder);
    writeFile(homeFolder / "tesvira.ini", "[database]\npath=/srv/ECZANE.FDB\n");
    const ProgramFolder folder = decide();
    EXPECT_EQ(folder.prepare(), std::nullopt);
    EXPECT_EQ(fileText(homeFolder / "tesvira.ini"), "[database]\npath=/srv/ECZANE.FDB\n");
    EXPECT_EQ(fileText(homeFolder / "OKUBENI.txt"), ProgramFolder::readMe());

    writeFile(homeFolder / "OKUBENI.txt", "notlarım");
    fs::remove(homeFolder / "tesvira.ini");
    EXPECT_EQ(folder.prepare(), std::nullopt);
    EXPECT_EQ(fileText(homeFolder / "OKUBENI.txt"), "notlarım");
    EXPECT_EQ(fileText(homeFolder / "tesvira.ini"), ProgramFolder::settingsTemplate());
}

// A folder that cannot be made (a file of that name is in the way) or a file
// that cannot be written (its name is a link to nowhere, which is not
// followed) is told, naming it; nothing in the way is touched.
TEST_F(ProgramFolderTest, WhatCannotBeMadeIsToldNamingIt) {
    writeFile(homeFolder, "bir dosya");
    const std::optional<std::string> folderProblem = decide().prepare();
    ASSERT_TRUE(folderProblem.has_value());
    EXPECT_TRUE(folderProblem->starts_with("Programın Klasörü Oluşturulamadı: " + path(homeFolder) + " ("))
        << *folderProblem;
    EXPECT_EQ(fileText(homeFolder), "bir dosya");

#ifndef _WIN32
    // A link to nowhere (making one on Windows takes a privilege).
    fs::remove(homeFolder);
    fs::create_directories(homeFolder);
    fs::create_symlink(dir.path() / "yok" / "tesvira.ini", homeFolder / "tesvira.ini");
    const std::optional<std::string> fileProblem = decide().prepare();
    ASSERT_TRUE(fileProblem.has_value());
    EXPECT_TRUE(fileProblem->starts_with("Dosya Yazılamadı: " + path(homeFolder / "tesvira.ini") + " ("))
        << *fileProblem;
    EXPECT_TRUE(fs::is_symlink(homeFolder / "tesvira.ini"));
    EXPECT_FALSE(fs::exists(dir.path() / "yok"));
#endif
}

// A tesvira.ini in the current working directory decides nothing.
TEST_F(ProgramFolderTest, TheWorkingDirectoryPlaysNoPart) {
    const fs::path before = fs::current_path();
    writeFile(dir.path() / "tesvira.ini", "[database]\npath=/x.fdb\n");
    fs::current_path(dir.path());
    const ProgramFolder folder = decide();
    fs::current_path(before);
    EXPECT_EQ(folder.mode(), ProgramFolder::Mode::Installed);
    EXPECT_EQ(folder.path(), path(homeFolder));
}

#ifdef _WIN32
// On Windows the home is the user's Documents folder, which exists (made when
// missing); HOME, which some Unix tools for Windows set, plays no part.
TEST(ProgramFolderHome, OnWindowsIsTheDocumentsFolderWhateverHomeSays) {
    const std::string documents = ProgramFolder::homeFolder();
    EXPECT_TRUE(fs::is_directory(utf8Path(documents))) << documents;
    EXPECT_TRUE(utf8Path(documents).is_absolute()) << documents;
    const char* saved = std::getenv("HOME");
    const std::string restore = std::string("HOME=") + (saved ? saved : "");
    ASSERT_EQ(::_putenv("HOME=C:\\ev-klasoru"), 0);
    EXPECT_EQ(ProgramFolder::homeFolder(), documents);
    ::_putenv(restore.c_str());
}
#else
// The home is the one HOME names; without HOME (a service, "env -i") or with
// an empty one, the user database's for this user, never the root folder
// that Qt falls back to. (As a normal user's program: NormalUserTest.)
TEST(ProgramFolderHome, WithoutHomeIsTheUserDatabasesHome) {
    const char* saved = std::getenv("HOME");
    const std::optional<std::string> restore = saved ? std::optional<std::string>(saved) : std::nullopt;
    const std::string fromUserDatabase = ::getpwuid(::geteuid())->pw_dir;
    ::setenv("HOME", "/srv/ev-klasoru", 1);
    EXPECT_EQ(ProgramFolder::homeFolder(), "/srv/ev-klasoru");
    ::setenv("HOME", "", 1);
    EXPECT_EQ(ProgramFolder::homeFolder(), fromUserDatabase);
    ::unsetenv("HOME");
    EXPECT_EQ(ProgramFolder::homeFolder(), fromUserDatabase);
    if (restore) ::setenv("HOME", restore->c_str(), 1);
}
#endif

} // namespace
} // namespace tesvira
