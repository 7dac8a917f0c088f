#pragma once

#include "dbaccess/Error.h"
#include "dbaccess/ImportGuard.h"
#include "dbaccess/Session.h"
#include "import/ImportHost.h"
#include "import/KnownBarcodes.h"
#include "import/MessageBox.h"
#include "import/RegionalSettings.h"
#include "import/RunJournal.h"
#include "import/RunSummary.h"
#include "import/StockListFile.h"
#include "import/StockListRecord.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace tesvira {

// The tool's one task: goes through the stock list and, for every product whose
// barcode the catalogue does not know, adds a stock card in the chosen group
// and records its dated price. Ends with the count of cards added and closes
// the main window.
//
// The group of new cards is the key the caller passes to run() (the
// chooser's value); the run refuses a key that is not among the groups the
// session has read.
//
// New products are committed in batches: they accumulate in the open
// transaction and one commit ends them together once the oldest of them is
// kBatchAge old (looked at before every line, known or new), when the list
// ends, before every box the run shows, when a stop is requested and before
// the run leaves with an error that does not concern the database (the list
// changed, a read error of the list). Each product stays whole inside its
// batch: its card and its price are committed in the same commit, or not at
// all, so a fault at any moment (the process or the server killed, a full
// disk) loses at most the uncommitted batch, never leaves a card without its
// price, and the next run adds what was lost. A card that the database
// refuses leaves nothing behind (the server undoes a failed statement by
// itself, and nothing before it); a refused price leaves nothing of the
// procedure's work for the same reason and its card stays in the batch, as
// the pharmacy expects: a failing price call never takes the card with it.
// (An explicit savepoint per product would cost one more call to the
// client, one more round trip to a server, per product, and undo no more.) Counts, progress and journal rows follow the
// batch's commit: the rows of the lines after the first uncommitted product
// wait with it, so the journal stays in line order. A commit that fails loses
// its batch as a whole and ends the run.
//
// The checks before any work end the run with a message; one of them refuses
// the run while another copy of the tool imports into the same database, and
// a run keeps other copies out until its list is done (ImportGuard). Others
// read the open list once (ListChecks): a list saved as UTF-16, one whose
// filled lines mostly have a barcode that runs past its 13 columns, and, when
// the date order is the desktop's, one whose dates read only in another order
// are refused before anything is written. A line whose barcode runs past its
// columns in a list that passed is never written (BARKOD UZUN in the
// journal); the run names such lines once, under "Dikkat". A failure
// that the database reports about one line (failureScope: a constraint, a
// conversion, the procedure's exception, a record another user holds) is
// reported under "Dikkat" with the database's text, and the run goes on with
// the next line: the refused card (or price) is undone alone, the batch before it
// is committed and its rows written, then the message shows, so that the
// transaction is clean while the user reads it. Any other error (the database
// as a whole failing, reading the list, a lookup, a code draw, a commit, the
// list changing on disk while it is read) leaves the run: an error of the
// database undoes the uncommitted batch, any other commits it first; what was
// committed stays, the window stays open, and a new run starts from the top
// of the list, adding nothing twice.
//
// Before its first data line the run reads the barcodes of the catalogue's
// cards in one query (KnownBarcodes): a line whose barcode is among them is
// known without a statement, and only a line whose barcode is not is looked
// up, the database's answer deciding. The cards the run adds join them. When
// that read fails, every line is looked up.
//
// A stop request (import/StopRequest.h) is looked at between lines only: the
// line in progress is finished (with its batch committed), then the run ends as
// Stopped, without its final message and without closing the window; the
// host then ends the program. A later run adds the rest.
//
// Every run that gets past its checks writes its journal (RunJournal) beside
// the list: one row per data line, written once the line is finished (after
// its batch's commit). For an error that ends the run, the row of the line it
// stopped on (DURDU, with the error's text; the first line of the batch when
// the error undid one) is written before the error goes on. For a stop request, the run writes one DURDU row for the
// line it would have read next (that line's number, one past the last line when the list was done), saying that a stop
// was requested and by which signal. When the stop deadline ends the program while the run waits for the server,
// endAtDeadline() writes the DURDU row of the first line of the uncommitted
// batch, or of the line in progress when none is open, instead. A
// journal that cannot be written changes nothing in the run; the user is told
// once, under "Dikkat", just before the final message.
//
// A dry run (setDryRun) changes nothing anywhere: no commit, no code drawn,
// no insert, no price call, no journal and no import guard. It reads the list
// and looks each barcode up, taking a barcode seen earlier in the list as
// known (as a real run finds the card it has just added), and counts what a
// real run would do; it ends without the final message and leaves the window
// open. Its session should be read-only (AccessMode::ReadOnly).
class ImportRun {
public:
    enum class Outcome { Refused, Completed, Stopped };

    ImportRun(Session& session, ImportHost& host, MessageBox& messages, RegionalSettings settings, int currentYear);

    // The list to read: KAMUSTOK.TXT in this folder (the program's folder,
    // which the front end decides), found whatever its letters' case
    // (StockListLocation); a missing list's refusal names the folder on a
    // second line when it is shown (setListFolderShown).
    void setListFolder(std::string folder) {
        listFolder_ = std::move(folder);
        listPath_.clear();
    }
    // Or the list at exactly this path (the command line's --list); a missing
    // list's refusal names it.
    void setListPath(std::string path) {
        listPath_ = std::move(path);
        listFolder_.clear();
    }
    // The folder the list must be in, for the user who cannot guess it (UTF-8);
    // empty, the default: the refusal is one line.
    void setListFolderShown(std::string folder) { listFolderShown_ = std::move(folder); }
    // Whether runs write their journal; on by default.
    void setJournalEnabled(bool enabled) { journalEnabled_ = enabled; }
    void setDryRun(bool dryRun) { dryRun_ = dryRun; }
    // Whether the run reads the catalogue's barcodes at its start (the
    // default) or looks up the barcode of every line. The results are the
    // same either way; only the statements run differ.
    void setKnownBarcodesEnabled(bool enabled) { knownBarcodesEnabled_ = enabled; }
    // How the run's import guard renews its lease and when it ends another
    // copy's abandoned one; the defaults are the real ones, shorter times
    // are for tests.
    void setLeaseTiming(LeaseTiming timing) { leaseTiming_ = timing; }
    // The age of the oldest uncommitted product at which its batch is
    // committed: a fraction of a second, so that one commit's forced writes
    // serve hundreds of products while a kill loses little. Tests shorten or
    // lengthen it.
    static constexpr std::chrono::milliseconds kBatchAge{200};
    void setBatchAge(std::chrono::milliseconds age) { batchAge_ = age; }

    // The barcodes a line may carry without a lookup: those of the
    // catalogue's cards whose code the lookup counts, less those that a card
    // whose code it does not count also carries (the lookup's first row
    // decides these).
    struct CatalogueBarcodes {
        KnownBarcodes counted;
        KnownBarcodes uncounted;

        bool known(std::string_view barcode) const noexcept {
            return counted.contains(barcode) && !uncounted.contains(barcode);
        }
    };

    // chosenGroup: the key of the group chosen for new cards; nothing when
    // none is chosen.
    Outcome run(std::optional<std::int32_t> chosenGroup);
    // Cards added (committed) by the last run, including one that stopped on
    // an error.
    std::int32_t count() const noexcept { return static_cast<std::int32_t>(committed_.added); }
    // The counts of the last run, kept up to date while it runs; a line
    // counts once its batch is committed.
    const RunSummary& summary() const noexcept { return committed_; }

    // What the front end tells the user once a run that the user asked to
    // stop has stopped: that it stopped, how many cards it added, and that a
    // later run adds the rest.
    static std::string stoppedMessage(std::int64_t added);

    // For the stop deadline's thread, when it ends the program while the run
    // waits for a server that does not answer: writes the journal's DURDU row
    // of the first line of the uncommitted batch, or of the line in progress
    // when no batch is open (saying that the server did not answer and that
    // the lines from there on may or may not have been committed) and closes
    // the journal, and gives the counts of the lines committed so far and the
    // journal's path. It never waits for the run: nothing when the run's state cannot
    // be taken at once (the run is writing a row that very moment). Any
    // thread; the run must not be destroyed meanwhile.
    struct DeadlineEnd {
        RunSummary summary;
        std::string journalPath;
    };
    std::optional<DeadlineEnd> endAtDeadline() noexcept;
    // The list's path the last run read; empty when it found none.
    const std::string& listRead() const noexcept { return listRead_; }
    // The last run's journal file; empty when none was created, or when a
    // write to it failed (a disk that filled up half way): a file that holds
    // only part of the run is not named as its journal.
    std::string journalPath() const;
    // When the last run's journal could not be written: the text of its
    // "Dikkat" message, naming the file and the reason.
    std::optional<std::string> journalProblem() const;
    // When the last run left lines unwritten because their barcode runs past
    // its 13 columns: the text of its "Dikkat" message (how many, the first
    // line numbers). A completed real run shows it itself, once, just before
    // its final message.
    std::optional<std::string> tooLongNotice() const;

private:
    void refuse(const std::string& text, const char* title);
    bool findList();
    // The checks before any work; true when the run may go on, with the list
    // open and, for a real run, the guard held.
    bool mayRun(std::optional<std::int32_t> chosenGroup, StockListFile& list, std::optional<ImportGuard>& guard);
    // Reads the data lines until the list ends or a stop is requested (true).
    bool importLines(StockListFile& list, std::int64_t lineNumber, std::int32_t group);
    // Reports a write the database refused, about its line.
    void reportRefusal(const std::string& failureLine, const DbError& error);
    // One data line of a real run; fills in the row's code, price and message.
    LineOutcome importLine(const StockListFile& list, const StockListRecord& record, std::int32_t group,
                           JournalRow& row);
    // The batch: opened by a new product, committed with its rows and
    // counts, or undone as a whole.
    void openBatch();
    bool batchDue() const;
    void commitBatch();
    void undoBatch() noexcept;
    // After a line: its row and counts wait with an open batch, or are
    // written and published at once.
    void lineDone(const JournalRow& row);
    // The line is done: its row goes to the journal and the counts so far
    // are published for endAtDeadline().
    void finishLine(const JournalRow& row);
    // The line just read is in progress; endAtDeadline() names it, whatever
    // call the run waits in (its barcode's lookup included).
    void beginLine(const JournalRow& row);
    void closeJournal();
    // One data line of a dry run.
    LineOutcome previewLine(const StockListRecord& record);
    // Whether the catalogue holds a card that counts for the barcode.
    bool isKnown(const std::string& barcode);
    void tally(LineOutcome outcome);
    // A line whose barcode runs past its columns: the first are named.
    void noteTooLong(std::int64_t line);

    Session& session_;
    ImportHost& host_;
    MessageBox& messages_;
    RegionalSettings settings_;
    int currentYear_;
    std::string listFolder_;
    std::string listPath_;
    std::string listFolderShown_;
    // The list the last run read (or would have).
    std::string listRead_;
    bool journalEnabled_ = true;
    bool dryRun_ = false;
    // The counts of every line done, and of those committed (what the run
    // reports).
    RunSummary summary_;
    RunSummary committed_;
    std::chrono::milliseconds batchAge_ = kBatchAge;
    // Whether the transaction holds work not yet committed (a product in
    // progress included), and since when.
    bool batchOpen_ = false;
    std::chrono::steady_clock::time_point batchStart_;
    // Whether a product's card is written and its price not yet done.
    bool productOpen_ = false;
    // Whether a batch's commit failed: the batch is then lost, never
    // committed again.
    bool commitFailed_ = false;
    // The journal, the counts of the finished lines and the line in progress
    // are shared with endAtDeadline() under this lock.
    mutable std::mutex stateLock_;
    std::unique_ptr<RunJournal> journal_;
    RunSummary finished_;
    JournalRow inProgress_;
    // The rows of the lines done since the batch's first product, in line
    // order.
    std::vector<JournalRow> batchRows_;
    // Barcodes a dry run would add, so that a second occurrence counts as known.
    std::unordered_set<std::string> previewed_;
    // The numbers of the first lines whose barcode runs past its columns.
    std::vector<std::int64_t> tooLongLines_;
    bool knownBarcodesEnabled_ = true;
    // The catalogue's barcodes, read at the start of a run; nothing when they
    // are not used or could not be read.
    std::optional<CatalogueBarcodes> known_;
    LeaseTiming leaseTiming_;
};

} // namespace tesvira
