// The group memory's state file: a database's section found by its stored
// path and creation time, in the file as earlier versions wrote it with Qt's
// QSettings and as this one writes it; other databases' sections kept.
#include "app/GroupMemory.h"
#include "dbaccess/Cp1254.h"

#include "support/TempDir.h"

// Qt is the Linux build's alone: the comparisons with what QSettings writes
// and reads are made there.
#ifndef _WIN32
#include <QByteArray>
#include <QCryptographicHash>
#include <QSettings>
#endif

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

namespace tesvira {
namespace {

using test::fileText;
using test::TempDir;

#ifndef _WIN32
// The state file as the earlier version wrote it: QSettings, a section named
// after a hash of the path and the creation time.
void rememberAsEarlierVersion(const std::string& file, const std::string& databasePath, const std::string& creationTime,
                              const StockGroup& group) {
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(QByteArray::fromStdString(databasePath));
    hash.addData(QByteArrayView("\n", 1));
    hash.addData(QByteArray::fromStdString(creationTime));
    QSettings settings(QString::fromStdString(file), QSettings::IniFormat);
    settings.beginGroup(QStringLiteral("veritabani-") + QString::fromLatin1(hash.result().toHex().left(32)));
    settings.setValue(QStringLiteral("yol"), QString::fromStdString(databasePath));
    settings.setValue(QStringLiteral("olusturma"), QString::fromStdString(creationTime));
    settings.setValue(QStringLiteral("anahtar"), group.key);
    settings.setValue(QStringLiteral("ad"), QByteArray::fromStdString(group.name).toHex());
    settings.endGroup();
    settings.sync();
}
#endif

struct Remembered {
    std::string path;
    std::string creation;
    StockGroup group;
};

// Paths that Qt's INI form escapes or quotes: backslashes (a Windows server's
// path), a comma, a semicolon, an equals sign, quotes, Turkish letters, a
// leading "@" and spaces at the ends.
const Remembered kDatabases[] = {
    {"/srv/kovrant/ECZANE.FDB", "2026-03-01 09:15:42.1230", {10, cp1254FromUtf8("MAMA")}},
    {"sunucu/3050:C:\\KOVRANT\\DATABASE\\ECZANE.FDB", "2025-11-30 23:59:59.0000", {7, cp1254FromUtf8("İLAÇ ŞURUP")}},
    {"/home/eczacı/Şube, Yedek;1=2/\"ECZANE\".FDB", "2024-01-02 03:04:05.0600", {2147483647, cp1254FromUtf8("ğüşıöç")}},
    {"@sunucu:/x.fdb", "2024-01-02 03:04:05.0600", {-1, ""}},
    {" /boşluklu yol.fdb ", "2024-01-02 03:04:05.0600", {3, cp1254FromUtf8("KOZMETİK")}},
};

void expectRemembered(const GroupMemory& memory, const Remembered& database) {
    SCOPED_TRACE(database.path);
    const std::optional<StockGroup> group = memory.lastGroup(database.path, database.creation);
    ASSERT_TRUE(group.has_value());
    EXPECT_EQ(group->key, database.group.key);
    EXPECT_EQ(group->name, database.group.name);
}

TEST(GroupMemory, ReadsTheFileOfTheEarlierVersionAndKeepsItsOtherDatabasesWhenItRemembers) {
#ifdef _WIN32
    GTEST_SKIP() << "the earlier version's file is written with Qt, which the Windows build has not";
#else
    TempDir dir;
    const std::string file = dir.file("tesvira-durum.ini");
    for (const Remembered& database : kDatabases) {
        rememberAsEarlierVersion(file, database.path, database.creation, database.group);
    }
    GroupMemory memory(file);
    for (const Remembered& database : kDatabases) expectRemembered(memory, database);
    // Another creation time at the same path, or another path: nothing.
    EXPECT_EQ(memory.lastGroup(kDatabases[0].path, "2026-03-01 09:15:42.1231"), std::nullopt);
    EXPECT_EQ(memory.lastGroup("/srv/kovrant/eczane.fdb", kDatabases[0].creation), std::nullopt);

    // Remembering replaces the one database's group in its own section;
    // the others stay as they were.
    memory.remember(kDatabases[1].path, kDatabases[1].creation, {8, cp1254FromUtf8("ÇOCUK")});
    Remembered changed = kDatabases[1];
    changed.group = {8, cp1254FromUtf8("ÇOCUK")};
    expectRemembered(memory, changed);
    for (const Remembered& database : kDatabases) {
        if (database.path != changed.path) expectRemembered(memory, database);
    }
    // A section of its own for each database: the file still has five.
    QSettings settings(QString::fromStdString(file), QSettings::IniFormat);
    EXPECT_EQ(settings.childGroups().size(), 5);
#endif
}

// What this version writes reads back, and Qt's own reader reads the same
// values from it (so the form is Qt's INI form, escapes and all).
TEST(GroupMemory, WhatItWritesReadsBackAndIsQtsIniForm) {
    TempDir dir;
    const std::string file = dir.file("tesvira-durum.ini");
    GroupMemory memory(file);
    EXPECT_EQ(memory.lastGroup(kDatabases[0].path, kDatabases[0].creation), std::nullopt) << "no file yet";
    for (const Remembered& database : kDatabases) memory.remember(database.path, database.creation, {1, "x"});
    for (const Remembered& database : kDatabases) memory.remember(database.path, database.creation, database.group);
    for (const Remembered& database : kDatabases) expectRemembered(GroupMemory(file), database);
#ifndef _WIN32
    QSettings settings(QString::fromStdString(file), QSettings::IniFormat);
    ASSERT_EQ(settings.status(), QSettings::NoError);
    const QStringList sections = settings.childGroups();
    ASSERT_EQ(sections.size(), 5) << fileText(file);
    int matched = 0;
    for (const QString& section : sections) {
        settings.beginGroup(section);
        for (const Remembered& database : kDatabases) {
            if (settings.value(QStringLiteral("yol")).toString().toStdString() != database.path) continue;
            ++matched;
            EXPECT_EQ(settings.value(QStringLiteral("olusturma")).toString().toStdString(), database.creation);
            EXPECT_EQ(settings.value(QStringLiteral("anahtar")).toInt(), database.group.key);
            EXPECT_EQ(QByteArray::fromHex(settings.value(QStringLiteral("ad")).toByteArray()).toStdString(),
                      database.group.name);
        }
        settings.endGroup();
    }
    EXPECT_EQ(matched, 5) << fileText(file);
#endif
}

// A file as the earlier version left it on a pharmacy's computer, byte for
// byte; a section whose values are not whole (no key, a name that is not
// hex) gives nothing, as does a file that is no state file at all.
TEST(GroupMemory, ReadsAnEarlierFileAsWrittenAndIgnoresWhatIsNotWhole) {
    TempDir dir;
    const std::string file = dir.file("tesvira-durum.ini");
    std::ofstream(file, std::ios::binary) << "[veritabani-0f3a9c2e51d4b7a8e6f1029384756abc]\n"
                                             "ad=@ByteArray(dd4c41c7)\n"
                                             "anahtar=12\n"
                                             "olusturma=2026-03-01 09:15:42.1230\n"
                                             "yol=sunucu/3050:C:\\\\KOVRANT\\\\ECZANE.FDB\n"
                                             "\n"
                                             "[veritabani-77aa]\n"
                                             "ad=@ByteArray(zz)\n"
                                             "anahtar=5\n"
                                             "olusturma=2026-03-01 09:15:42.1230\n"
                                             "yol=/yarim.fdb\n"
                                             "\n"
                                             "[veritabani-88bb]\n"
                                             "ad=@ByteArray(41)\n"
                                             "olusturma=2026-03-01 09:15:42.1230\n"
                                             "yol=/anahtarsiz.fdb\n";
    const GroupMemory memory(file);
    const std::optional<StockGroup> group =
        memory.lastGroup("sunucu/3050:C:\\KOVRANT\\ECZANE.FDB", "2026-03-01 09:15:42.1230");
    ASSERT_TRUE(group.has_value());
    EXPECT_EQ(group->key, 12);
    EXPECT_EQ(group->name, cp1254FromUtf8("İLAÇ"));
    EXPECT_EQ(memory.lastGroup("/yarim.fdb", "2026-03-01 09:15:42.1230"), std::nullopt);
    EXPECT_EQ(memory.lastGroup("/anahtarsiz.fdb", "2026-03-01 09:15:42.1230"), std::nullopt);

    std::ofstream(file, std::ios::binary | std::ios::trunc) << "\x01\x02 bozuk [dosya\nyol=\n";
    EXPECT_EQ(GroupMemory(file).lastGroup("/yarim.fdb", "2026-03-01 09:15:42.1230"), std::nullopt);
    // A folder that cannot hold the file: remembering fails quietly.
    GroupMemory nowhere(dir.file("yok/tesvira-durum.ini"));
    nowhere.remember("/x.fdb", "t", {1, "A"});
    EXPECT_EQ(nowhere.lastGroup("/x.fdb", "t"), std::nullopt);
}

} // namespace
} // namespace tesvira
