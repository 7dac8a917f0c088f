#pragma once

#include "dbaccess/FbClient.h"

#include <string>

namespace tesvira::test {

// The client library, loaded once for the whole test binary.
const FbClient& client();

// Creates a fresh dialect-1 WIN1254 database at path from a schema file of
// tests/fixtures, with asynchronous writes and no automatic sweep (so tests can
// see what an attach of the tool changes). The schema is built once per test
// binary and copied afterwards.
void createDatabase(const std::string& path, const std::string& schemaFile = "pharmacy_schema.sql");

} // namespace tesvira::test
