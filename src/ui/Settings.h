#pragma once

#include "import/RegionalSettings.h"

#include <QString>

#include <optional>
#include <string>

namespace tesvira {

// The tool's settings file, tesvira.ini beside the executable:
//
//   [database]
//   path=/srv/kovrant/ECZANE.FDB        (or host:path, host/port:path)
//   client_library=libfbclient.so.2
//   [list]
//   date_order=DMY                      (or MDY, YMD)
//
// date_order gives the order of day, month and year in the list's dates and
// overrides the desktop's regional date format; any other value is ignored.
// Every key is optional; a missing file means the defaults. The file never
// holds the password, which lives in the system's credential store.
// The file follows QSettings' INI rules: a value with a backslash or a
// semicolon goes in double quotes, its backslashes doubled
// (path="C:\\KOVRANT\\DATABASE\\ECZANE.FDB").
struct Settings {
    static constexpr const char* kFileName = "tesvira.ini";

    std::string databasePath;   // as the client library takes it (UTF-8)
    std::string clientLibrary;
    // Order of the list's dates; none: the desktop's regional order.
    std::optional<RegionalSettings::DateOrder> listDateOrder;

    // Reads the file at iniPath; keys it lacks keep their defaults.
    static Settings load(const QString& iniPath);
    // tesvira.ini in the executable's folder (needs the application object).
    static QString besideExecutable();
};

} // namespace tesvira
