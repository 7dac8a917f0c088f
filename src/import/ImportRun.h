#pragma once

#include "dbaccess/Error.h"
#include "dbaccess/Session.h"
#include "import/ImportHost.h"
#include "import/MessageBox.h"
#include "import/RegionalSettings.h"

#include <cstdint>
#include <optional>
#include <string>

namespace tesvira {

// The tool's one task: goes through the stock list and, for every product whose
// barcode the catalogue does not know, adds a stock card in the chosen group
// and records its dated price, committing after every write. Ends with the
// count of cards added and closes the main window.
//
// The group of new cards is the key the caller passes to run() (the
// chooser's value); the run refuses a key that is not among the groups the
// session has read.
//
// The checks before any work end the run with a message; one of them refuses
// the run while another copy of the tool imports into the same database, and
// a run keeps other copies out until its list is done (ImportGuard). A card
// insert or a price call that the database refuses is rolled back retaining
// and then reported under "Dikkat" with the database's text, and the run goes
// on with the next line; any other error (reading the list, a lookup, a code
// draw, a commit) leaves the run: what was committed stays, the window stays
// open, and a new run starts from the top of the list, adding nothing twice.
//
// A stop request (import/StopRequest.h) is looked at between lines only: the
// line in progress is finished (its card and its price, each committed), then
// the run commits and ends as Stopped, without its final message and without
// closing the window; the host then ends the program. A later run adds the
// rest.
class ImportRun {
public:
    enum class Outcome { Refused, Completed, Stopped };

    ImportRun(Session& session, ImportHost& host, MessageBox& messages, RegionalSettings settings,
              int currentYear);

    // The list to read; by default KAMUSTOK.TXT beside the executable.
    void setListPath(std::string path) { listPath_ = std::move(path); }

    // chosenGroup: the key of the group chosen for new cards; nothing when
    // none is chosen.
    Outcome run(std::optional<std::int32_t> chosenGroup);
    // Cards added by the last run, including one that stopped on an error.
    std::int32_t count() const noexcept { return count_; }

private:
    void refuse(const char* utf8Text, const char* utf8Title);
    // A write the database refused: rolled back retaining first, so the
    // transaction is clean while the user reads the message, then reported.
    void reportRefusedWrite(const std::string& failureLine, const DbError& error);

    Session& session_;
    ImportHost& host_;
    MessageBox& messages_;
    RegionalSettings settings_;
    int currentYear_;
    std::string listPath_;
    std::int32_t count_ = 0;
};

} // namespace tesvira
