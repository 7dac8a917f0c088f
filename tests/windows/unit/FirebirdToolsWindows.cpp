#include "dbaccess/Database.h"
#include "dbaccess/Statement.h"
#include "dbaccess/Transaction.h"

#include "support/FirebirdTools.h"
#include "support/TestDatabase.h"

#include <ibase.h>

#include <stdexcept>
#include <string>
#include <vector>

// Firebird's tools on Windows, where the Linux programs cannot be run: the
// changes of runGfix that the tests make go through an attach whose parameter
// block carries them (what gfix itself sends), and the header's attributes
// come from the monitoring table of a read-only attach, which changes none of
// them. runIsql, engineHoldsFile and the isql holder need a Linux process and
// have no Windows side.
namespace tesvira::test {
namespace {

void appendByte(std::string& block, unsigned char item, unsigned char value) {
    block += static_cast<char>(item);
    block += '\x01';
    block += static_cast<char>(value);
}

void appendNumber(std::string& block, unsigned char item, std::uint32_t value) {
    block += static_cast<char>(item);
    block += '\x04';
    for (int shift = 0; shift < 32; shift += 8) block += static_cast<char>((value >> shift) & 0xff);
}

// The item that a gfix change stands for, added to the block.
void appendChange(std::string& block, const std::vector<std::string>& arguments) {
    const auto is = [&arguments](const char* option, const char* value) {
        return arguments.size() == 2 && arguments[0] == option && arguments[1] == value;
    };
    if (is("-mode", "read_only")) return appendByte(block, isc_dpb_set_db_readonly, 1);
    if (is("-mode", "read_write")) return appendByte(block, isc_dpb_set_db_readonly, 0);
    if (is("-write", "async")) return appendByte(block, isc_dpb_force_write, 0);
    if (is("-write", "sync")) return appendByte(block, isc_dpb_force_write, 1);
    if (arguments.size() == 2 && arguments[0] == "-housekeeping")
        return appendNumber(block, isc_dpb_sweep_interval, static_cast<std::uint32_t>(std::stoul(arguments[1])));
    std::string text;
    for (const std::string& argument : arguments) text += " " + argument;
    throw std::invalid_argument("runGfix on Windows knows no change" + text);
}

} // namespace

void runGfix(const std::string& databasePath, const std::vector<std::string>& arguments) {
    std::string block(1, static_cast<char>(isc_dpb_version1));
    const std::string user = ConnectionSettings::kUserName;
    block += static_cast<char>(isc_dpb_user_name);
    block += static_cast<char>(user.size());
    block += user;
    appendChange(block, arguments);
    block += static_cast<char>(isc_dpb_utf8_filename);
    block += '\0';

    const FbClient& library = client();
    ISC_STATUS_ARRAY status{};
    isc_db_handle handle = 0;
    if (library.call(library.api().attachDatabase, status, static_cast<short>(databasePath.size()),
                     databasePath.c_str(), &handle, static_cast<short>(block.size()), block.data()) != 0) {
        library.raise(status, FbClient::TextSource::Locale);
    }
    if (library.call(library.api().detachDatabase, status, &handle) != 0) library.raise(status);
}

std::string databaseHeader(const std::string& databasePath) {
    Database database(client(), {databasePath, "", AccessMode::ReadOnly});
    Transaction transaction(database);
    Statement header(transaction);
    header.setSql("SELECT MON$FORCED_WRITES, MON$SWEEP_INTERVAL, MON$READ_ONLY FROM MON$DATABASE");
    header.execute();
    if (!header.fetch()) throw std::runtime_error("MON$DATABASE has no row");
    std::string attributes;
    if (header.asInteger(0) != 0) attributes += "force write";
    if (header.asInteger(2) != 0) attributes += std::string(attributes.empty() ? "" : ", ") + "read only";
    std::string text = "\tAttributes\t\t" + attributes + "\n\tSweep interval:\t\t" + header.asText(1) + "\n";
    transaction.rollback();
    return text;
}

} // namespace tesvira::test
