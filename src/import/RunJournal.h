#pragma once

#include "dbaccess/Error.h"
#include "import/RunSummary.h"
#include "platform/File.h"

#include <cstdint>
#include <ctime>
#include <optional>
#include <span>
#include <string>

namespace tesvira {

// One row of the journal: what became of one data line of the list.
struct JournalRow {
    std::int64_t line = 0; // the line's number in the file, from 1, the two header lines included
    std::string barcode;   // Windows-1254, as the list holds it
    std::string name;      // Windows-1254, trimmed
    LineOutcome outcome = LineOutcome::Stopped;
    std::optional<std::int32_t> stockCode; // the card's code, once its card is committed
    std::optional<double> priceDate;       // OLE day count sent to the price procedure
    std::optional<double> price;           // price sent to the price procedure
    std::string message;                   // UTF-8: why the line failed or the run stopped
};

// The journal of one run: a CSV file with one row per data line of the list,
// so the user can see afterwards which products were added, which were known
// and which failed and why.
//
// It lies in the folder "Raporlar" beside the list, made when missing, and is
// named after the run's start in local time, KAMUSTOK-YYYYMMDD-HHMMSS.csv, or
// KAMUSTOK-YYYYMMDD-HHMMSS-2.csv, -3... when that name is taken: the file is
// always a new one (O_EXCL), so two runs never share it.
//
// Format: UTF-8 with a byte-order mark, ';' between fields (Turkish
// spreadsheets take ',' as the decimal separator), CR LF after each row, and a
// field in double quotes, its quotes doubled, when it holds ';', '"', CR or LF
// (RFC 4180). The header row:
//   satır;barkod;ürün adı;sonuç;stok kodu;fiyat tarihi;fiyat;mesaj
// Names and barcodes are converted from Windows-1254; `fiyat tarihi` is
// dd.mm.yyyy, `fiyat` the shortest decimal that reads back as the value sent,
// with a comma; both are empty when no price was sent. A text cell (barcode,
// name, message) that starts with '=', '+', '-', '@', a tab or a CR, which a
// spreadsheet would run as a formula, is written after an apostrophe (inside
// the quotes when it is quoted); number and date cells are written as they
// are.
//
// Rows of lines that wrote to the database (every outcome but MEVCUT,
// BARKOD YOK and BARKOD UZUN) are handed to the operating system (write(2), no fsync) at once,
// with everything before them, so a run that is killed leaves a journal that
// agrees with the database up to the line in progress; the others wait in a
// buffer of at most kBufferLimit bytes.
//
// A journal that cannot be written never stops the run: the first failure is
// kept (failure()) and every later row is dropped.
class RunJournal {
public:
    static constexpr const char* kFolderName = "Raporlar";
    static constexpr const char* kHeader = "satır;barkod;ürün adı;sonuç;stok kodu;fiyat tarihi;fiyat;mesaj";
    static constexpr std::size_t kBufferLimit = 64 * 1024;
    // Names tried before giving up: the plain one, then -2 up to this.
    static constexpr int kMaxAttempts = 1000;

    RunJournal() = default;
    ~RunJournal(); // close()
    RunJournal(const RunJournal&) = delete;
    RunJournal& operator=(const RunJournal&) = delete;

    // Creates the journal of a run over the list at listPath that started at
    // startedAt, and writes the byte-order mark and the header row. False when
    // it cannot; failure() tells why.
    bool create(const std::string& listPath, std::time_t startedAt);

    void write(const JournalRow& row);
    // Several rows, in their order, handed to the system together (a batch's
    // rows once it is committed).
    void write(std::span<const JournalRow> rows);
    // Hands what is left to the operating system and closes the file; a
    // failure then is kept like any other. Harmless twice.
    void close() noexcept;

    // The file's path (in the file system's encoding, UTF-8); before it was
    // created, the name it was to have; empty before create().
    const std::string& path() const noexcept { return path_; }
    // Whether the file was created (it may still have failed later).
    bool created() const noexcept { return created_; }
    // Whether the file was created and every write to it succeeded so far.
    bool whole() const noexcept { return created_ && !failure_; }
    // The first failure (its text from the operating system); nothing while
    // every write succeeded.
    const std::optional<SystemError>& failure() const noexcept { return failure_; }

    // KAMUSTOK-YYYYMMDD-HHMMSS.csv for attempt 1, with "-N" before ".csv" for
    // attempt N > 1.
    static std::string fileName(const std::tm& localTime, int attempt);
    // The word of the `sonuç` column (UTF-8).
    static const char* outcomeWord(LineOutcome outcome);
    // Appends the row's CSV text, CR LF included.
    static void appendRow(std::string& out, const JournalRow& row);

private:
    void fail(int code);
    // Hands the buffer to the operating system; false after a failure.
    bool flush();

    platform::File file_;
    std::string path_;
    std::string buffer_;
    bool created_ = false;
    std::optional<SystemError> failure_;
};

} // namespace tesvira
