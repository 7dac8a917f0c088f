#pragma once

#include "dbaccess/Database.h"
#include "dbaccess/Transaction.h"

namespace tesvira {

// Keeps a second copy of the tool, on this PC or on any other that reaches the
// same database, from importing while one import runs: two imports at once add
// the cards that neither has committed yet twice, since a lookup and its insert
// are separate steps and nothing in the database keeps a barcode unique.
//
// The guard is a second attachment of the tool's own, made with the same
// client and connection settings, that carries a session marker. The server
// lists the session markers of every attachment (MON$CONTEXT_VARIABLES, all of
// them for SYSDBA), so a copy that finds another copy's marker there knows that
// an import is running and stays out. A marker lives exactly as long as its
// attachment: it ends with the run, and by itself when the process dies or the
// connection breaks. The guard writes no row and takes no lock, so it holds up
// neither the tool's own statements nor any user of the pharmacy program, and
// nothing it does waits for another copy.
//
// Each copy marks itself before it looks, so two copies never both hold the
// guard; two that claim it in the same instant may both find the other and
// both be refused.
class ImportGuard {
public:
    // The attachment's marker: a USER_SESSION context variable.
    static constexpr const char* kMarkerName = "TESVIRA_GUNCELLEME";

    // Attaches with the connection's client and settings, marks the attachment
    // and looks for another copy's marker. When one is there, the guard is not
    // held and its attachment is already gone again. Raises DbError when the
    // attach or one of the queries fails.
    explicit ImportGuard(const Database& connection);
    ~ImportGuard();
    ImportGuard(const ImportGuard&) = delete;
    ImportGuard& operator=(const ImportGuard&) = delete;

    // True when no other copy holds the guard: this copy may import.
    bool held() const noexcept { return held_; }
    // Detaches, which ends the marker; harmless twice. Never raises.
    void release() noexcept;

private:
    Database attachment_;
    Transaction transaction_;
    bool held_ = false;
};

} // namespace tesvira
