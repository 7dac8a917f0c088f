#include "dbaccess/ImportGuard.h"

#include "dbaccess/Statement.h"

#include <string>

namespace tesvira {
namespace {

// Session variables stay with the attachment whatever becomes of the
// transaction that set them; SELECT evaluates RDB$SET_CONTEXT when the row is
// fetched.
const std::string kMarkSql =
    std::string("SELECT RDB$SET_CONTEXT('USER_SESSION', '") + ImportGuard::kMarkerName + "', '1') FROM RDB$DATABASE";
const std::string kOthersSql =
    std::string("SELECT COUNT(*) FROM MON$CONTEXT_VARIABLES WHERE MON$VARIABLE_NAME = '") + ImportGuard::kMarkerName +
    "' AND MON$ATTACHMENT_ID <> CURRENT_CONNECTION";

} // namespace

ImportGuard::ImportGuard(const Database& connection)
    : attachment_(connection.client(), connection.settings()), transaction_(attachment_) {
    attachment_.connect();
    std::int32_t others = 0;
    {
        Statement mark(transaction_);
        mark.setSql(kMarkSql);
        mark.execute();
        mark.fetch();
        mark.close();
        // The server's list of markers is taken at this query, after our own
        // marker is in place.
        Statement look(transaction_);
        look.setSql(kOthersSql);
        look.execute();
        if (look.fetch()) others = look.asInteger(0);
        look.close();
    }
    // No transaction stays open on the guard's attachment during the run.
    transaction_.commit();
    held_ = others == 0;
    if (!held_) release();
}

ImportGuard::~ImportGuard() { release(); }

void ImportGuard::release() noexcept {
    held_ = false;
    attachment_.detach();
}

} // namespace tesvira
