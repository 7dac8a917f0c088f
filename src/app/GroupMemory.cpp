#include "app/GroupMemory.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QSettings>

namespace tesvira {
namespace {

// One section per database: a hash of its path and creation time, which may
// hold any characters, so that the section's name is plain.
QString sectionOf(const std::string& databasePath, const std::string& creationTime) {
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(QByteArray::fromStdString(databasePath));
    hash.addData(QByteArrayView("\n", 1));
    hash.addData(QByteArray::fromStdString(creationTime));
    return QStringLiteral("veritabani-") + QString::fromLatin1(hash.result().toHex().left(32));
}

} // namespace

std::optional<StockGroup> GroupMemory::lastGroup(const std::string& databasePath,
                                                 const std::string& creationTime) const {
    QSettings file(filePath_, QSettings::IniFormat);
    file.beginGroup(sectionOf(databasePath, creationTime));
    bool isNumber = false;
    const int key = file.value(QStringLiteral("anahtar")).toInt(&isNumber);
    // The name as the database holds it (Windows-1254 bytes), kept as hex so
    // that the file never mixes encodings.
    const QByteArray name = QByteArray::fromHex(file.value(QStringLiteral("ad")).toByteArray());
    const bool sameDatabase = file.value(QStringLiteral("yol")).toString().toStdString() == databasePath &&
                              file.value(QStringLiteral("olusturma")).toString().toStdString() == creationTime;
    if (!isNumber || !sameDatabase) return std::nullopt;
    return StockGroup{key, name.toStdString()};
}

void GroupMemory::remember(const std::string& databasePath, const std::string& creationTime, const StockGroup& group) {
    QSettings file(filePath_, QSettings::IniFormat);
    file.beginGroup(sectionOf(databasePath, creationTime));
    file.setValue(QStringLiteral("yol"), QString::fromStdString(databasePath));
    file.setValue(QStringLiteral("olusturma"), QString::fromStdString(creationTime));
    file.setValue(QStringLiteral("anahtar"), group.key);
    file.setValue(QStringLiteral("ad"), QByteArray::fromStdString(group.name).toHex());
    file.endGroup();
    file.sync();
}

} // namespace tesvira
