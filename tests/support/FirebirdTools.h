#pragma once

#include <string>
#include <vector>

namespace tesvira::test {

// Firebird's command-line tools, started with an argument vector under the C
// locale, on the embedded engine unless told otherwise. Each throws
// std::runtime_error with the tool's output when it fails.

// Runs an isql script (it may CONNECT to a server itself).
void runIsql(const std::string& script);

// Runs gfix with these arguments on a database file; gfix takes one change
// per call ("-write", "async").
void runGfix(const std::string& databasePath, const std::vector<std::string>& arguments);

// The database's header page as fbstat -h prints it.
std::string databaseHeader(const std::string& databasePath);

// Some engine has the database file open: Firebird locks a file it opens
// with flock (exclusive in Super mode, shared in Classic and SuperClassic).
bool engineHoldsFile(const std::string& databasePath);

// The command line of a process that opens the database with isql (reading
// the script file that connects) and keeps it open until it is killed; run
// it in a process group of its own.
std::vector<std::string> isqlHolderCommand(const std::string& scriptPath);
// The script for it: connect to the database, read one row.
std::string holderScript(const std::string& databasePath);

} // namespace tesvira::test
