#pragma once

#include "dbaccess/FbClient.h"

#include <string>

namespace tesvira::test {

// The client library, loaded once for the whole test binary.
const FbClient& client();

// Creates a fresh dialect-1 WIN1254 database at path from a schema file of
// tests/fixtures, with asynchronous writes and no automatic sweep (so tests can
// see what an attach of the tool changes). The first process that needs a
// schema builds its template once in the build tree (a file named by a hash of
// the schema's text, so an edited fixture makes a new one); every test process
// copies that file afterwards.
void createDatabase(const std::string& path, const std::string& schemaFile = "pharmacy_schema.sql");

} // namespace tesvira::test
