#pragma once

#include "import/RegionalSettings.h"

#include <optional>
#include <string>
#include <vector>

namespace tesvira {

// The tool's settings file, tesvira.ini in the program's folder
// (ProgramFolder):
//
//   [database]
//   path=/srv/kovrant/ECZANE.FDB        (or host:path, host/port:path)
//   client_library=libfbclient.so.2
//   [list]
//   date_order=DMY                      (or MDY, YMD)
//
// On Linux path is required: without it, or with a Windows drive path
// ("C:\...", which the client would take for a server named "C"), the tool
// has no database to attach to. On Windows a drive path is a file of that
// computer, and without path= (or without the file) the database is the
// pharmacy program's own, C:\KOVRANT\DATABASE\ECZANE.FDB
// (platform/DatabasePaths.h); a file that writes path= where it is not read
// (another case, another section, a quote not closed, after a section line
// that is not understood) has no usable path there either, since it names
// some other database. client_library and date_order are optional; date_order gives the
// order of day, month and year in the list's dates and overrides the
// desktop's regional date format. Section and key names are exact, lower
// case. The file never holds the password, which lives in the system's
// credential store. The file is read as written (app/IniFile.h): a value is
// literal, backslashes and all (path=C:\KOVRANT\... is that drive path), and
// only a value wholly in double quotes has escapes, as Qt writes them
// (path="server/3050:C:\\KOVRANT\\DATABASE\\ECZANE.FDB"); ";" and "#"
// start a comment only at the start of a line.
struct Settings {
    static constexpr const char* kFileName = "tesvira.ini";

    std::string databasePath; // as the client library takes it (UTF-8); empty when the file gives none
    std::string clientLibrary;
    // Order of the list's dates; none: the desktop's regional order.
    std::optional<RegionalSettings::DateOrder> listDateOrder;
    // Whether databasePath may be handed to the client: the file gave one,
    // and it is not a Windows drive path.
    bool databasePathUsable = false;
    // What is wrong with the file, one Turkish text each (UTF-8, its lines broken by
    // "\n"), each naming the file, and the line where there is one ("Satır
    // 3: "): a missing or unreadable file, one saved as UTF-16, lines that
    // are not understood, no usable path, unknown sections and keys (with the
    // right spelling when only the case differs), values that are not valid.
    // Any front end shows them once at its start; empty when nothing is
    // wrong.
    std::vector<std::string> problems;
    // The one of problems that only concerns the database path: no file, or
    // no path or a Windows drive path in it; empty when there is none. A
    // front end given a database path of its own leaves it out.
    std::string pathProblem;

    // Reads the file at iniPath; what it lacks or gets wrong keeps its
    // default (the database path then is not usable).
    static Settings load(const std::string& iniPath);
};

} // namespace tesvira
