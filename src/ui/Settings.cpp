#include "ui/Settings.h"

#include "dbaccess/Database.h"
#include "dbaccess/FbClient.h"

#include <QCoreApplication>
#include <QDir>
#include <QSettings>

namespace tesvira {

namespace {

// QSettings reads an unquoted value with commas as a list; a path may hold
// commas, so the parts are put back together.
QString text(const QSettings& file, const QString& key) {
    const QVariant value = file.value(key);
    if (value.typeId() == QMetaType::QStringList) return value.toStringList().join(QLatin1Char(','));
    return value.toString();
}

} // namespace

Settings Settings::load(const QString& iniPath) {
    Settings result{ConnectionSettings::kDefaultDatabasePath, FbClient::kDefaultLibrary, std::nullopt};
    const QSettings file(iniPath, QSettings::IniFormat);
    const QString path = text(file, QStringLiteral("database/path"));
    if (!path.isEmpty()) result.databasePath = path.toStdString();
    const QString library = text(file, QStringLiteral("database/client_library"));
    if (!library.isEmpty()) result.clientLibrary = library.toStdString();
    result.listDateOrder = RegionalSettings::dateOrderNamed(text(file, QStringLiteral("list/date_order")).toStdString());
    return result;
}

QString Settings::besideExecutable() {
    return QDir(QCoreApplication::applicationDirPath()).filePath(QString::fromLatin1(kFileName));
}

} // namespace tesvira
