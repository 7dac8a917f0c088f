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

} // namespace tesvira::test
