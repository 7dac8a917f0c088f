#include "import/ImportRun.h"

#include "dbaccess/FailureTable.h"
#include "dbaccess/ImportGuard.h"
#include "import/FieldConversions.h"
#include "import/KnownBarcodes.h"
#include "import/ListChecks.h"
#include "import/StockListFile.h"
#include "import/StockListLocation.h"
#include "import/StockListRecord.h"
#include "import/StopRequest.h"

#include <chrono>
#include <cmath>
#include <cstring>
#include <ctime>
#include <new>
#include <stdexcept>
#include <string_view>
#include <thread>

namespace tesvira {

namespace {

constexpr const char* kInsertFailed = "Stok Kartı Kaydedilemedi";
constexpr const char* kPriceFailed = "Stok Fiyatı Kaydedilemedi";

// The journal's word for a stop request, naming the signal that made it.
std::string stopRequestText() {
    std::string text = "Durdurma isteği";
    if (const std::optional<StopSignal> signal = stopSignal()) text += " (" + signal->name + ")";
    return text;
}

// What the deadline's DURDU row says after the stop request's words.
constexpr const char* kDeadlineText =
    "; sunucu yanıt vermedi, program beklemeden bitirildi: bu satır kaydedilmiş de olabilir, kaydedilmemiş de";
// The same, when the row names the first line of an uncommitted batch.
constexpr const char* kDeadlineBatchText =
    "; sunucu yanıt vermedi, program beklemeden bitirildi: bu satırdan itibaren kaydedilmiş de olabilir, "
    "kaydedilmemiş de";
constexpr const char* kListChangedText =
    "KAMUSTOK.TXT Dosyası İşlem Sırasında Değişti, İşlem Durduruldu\r\n"
    "Bu Satırdan İtibaren Hiçbir Şey Kaydedilmedi; Dosyanın Kopyalanması Bittikten Sonra Tekrar Çalıştırınız";
// The journal's message of a line whose barcode runs past its columns.
constexpr const char* kTooLongText =
    "Barkod 13 sütuna sığmıyor (14. sütun boş değil, barkodun ilk 13 sütunu gösteriliyor); satır kaydedilmedi";
constexpr int kDeadlineLockAttempts = 20;
constexpr std::chrono::milliseconds kDeadlineLockPause{5};

// The catalogue's barcodes; nothing when they cannot all be read.
std::optional<ImportRun::CatalogueBarcodes> readKnownBarcodes(Catalogue& catalogue) {
    try {
        ImportRun::CatalogueBarcodes barcodes;
        catalogue.readKnownBarcodes([&barcodes](std::string_view barcode, bool counted) {
            (counted ? barcodes.counted : barcodes.uncounted).insert(barcode);
        });
        return barcodes;
    } catch (const DbError&) {
    } catch (const std::bad_alloc&) {
    } catch (const std::length_error&) {
    }
    return std::nullopt;
}

} // namespace

ImportRun::ImportRun(Session& session, ImportHost& host, MessageBox& messages, RegionalSettings settings,
                     int currentYear)
    : session_(session), host_(host), messages_(messages), settings_(settings), currentYear_(currentYear) {}

void ImportRun::refuse(const std::string& text, const char* title) { messages_.show(text, title); }

void ImportRun::reportRefusal(const std::string& failureLine, const DbError& error) {
    messages_.show(failureLine + '\r' + errorText(error), "Dikkat");
}

bool ImportRun::mayRun(std::optional<std::int32_t> chosenGroup, StockListFile& list,
                       std::optional<ImportGuard>& guard) {
    if (!session_.isConnected()) {
        refuse("Database Bağlantısı Yok", "Hata");
        return false;
    }
    // Only a group among those read: cards never land in a group that does
    // not exist, such as one an empty group table would suggest.
    if (!chosenGroup || !session_.hasGroup(*chosenGroup)) {
        refuse("Ürün Grubu Seçilmemiş", "Hata");
        return false;
    }
    Transaction& transaction = session_.transaction();
    if (!transaction.isActive()) transaction.start();

    if (!findList()) return false;
    // Only the columns the record layout reads are kept of a line, however
    // long it is.
    list.setLineLimit(kLastColumnRead);
    if (!list.open(listRead_)) {
        refuse(openRefusal(list), "Dikkat");
        return false;
    }
    // A list that would be read wrong (UTF-16, columns shifted, dates in
    // another order than the desktop's) is refused before anything is written.
    if (const std::optional<std::string> refusal = listRefusal(list, settings_, currentYear_)) {
        refuse(*refusal, "Dikkat");
        return false;
    }
    // One import at a time per database, held until the list is done; a dry
    // run writes nothing and needs none. The refusal names the copy that
    // holds it; a copy whose connection stopped answering is ended instead,
    // and the user is told so once before the work.
    if (!dryRun_) {
        guard.emplace(session_.database(), session_.catalogue().attachmentId(), leaseTiming_);
        if (!guard->held()) {
            std::string text =
                "Bu Veritabanında Başka Bir Güncelleme İşlemi Sürüyor\rO İşlem Bittikten Sonra Tekrar Deneyiniz";
            if (guard->holder()) text += '\r' + guard->holder()->refusalLine();
            refuse(text, "Dikkat");
            return false;
        }
        if (!guard->endedHolders().empty()) {
            std::string text = "Bağlantısı Yanıt Vermeyen Yarım Kalmış Bir Güncelleme İşlemi Sonlandırıldı";
            for (const ImportGuard::Holder& ended : guard->endedHolders()) text += '\r' + ended.endedLine();
            text += "\rGüncelleme İşlemi Kaldığı Yerden Devam Ediyor";
            messages_.show(text, "Dikkat");
        }
    }
    return true;
}

// The list at the path given, or KAMUSTOK.TXT in the list's folder whatever
// its letters' case; a list read under another name is told to the host.
bool ImportRun::findList() {
    listRead_.clear();
    if (listFolder_.empty()) {
        if (!stockListExists(listPath_)) {
            refuse("Liste Dosyası Bulunamadı: " + listPath_, "Dikkat");
            return false;
        }
        listRead_ = listPath_;
        return true;
    }
    const StockListLocation location = locateStockList(listFolder_);
    if (!location.ambiguous.empty()) {
        std::string text = "KAMUSTOK.TXT Adında Birden Çok Dosya Var, Hangisinin Okunacağı Belli Değil:";
        for (const std::string& name : location.ambiguous) text += '\r' + name;
        text += "\rBirini KAMUSTOK.TXT Adıyla Bırakıp Ötekileri Kaldırınız";
        refuse(text, "Dikkat");
        return false;
    }
    if (!location.found()) {
        std::string text = "KAMUSTOK.TXT Dosyası Programın Çalıştığı Klasörde Olmalıdır";
        if (!listFolderShown_.empty()) text += '\r' + listFolderShown_;
        refuse(text, "Dikkat");
        return false;
    }
    listRead_ = location.path;
    if (!location.exactName()) host_.readingListNamed(location.fileName);
    return true;
}

ImportRun::Outcome ImportRun::run(std::optional<std::int32_t> chosenGroup) {
    {
        std::lock_guard lock(stateLock_);
        summary_ = RunSummary{};
        committed_ = RunSummary{};
        finished_ = RunSummary{};
        inProgress_ = JournalRow{};
        batchRows_.clear();
        journal_.reset();
    }
    batchOpen_ = false;
    productOpen_ = false;
    commitFailed_ = false;
    previewed_.clear();
    tooLongLines_.clear();
    StockListFile list;
    std::optional<ImportGuard> guard;
    if (!mayRun(chosenGroup, list, guard)) return Outcome::Refused;
    {
        auto journal = std::make_unique<RunJournal>();
        if (journalEnabled_ && !dryRun_) journal->create(listRead_, std::time(nullptr));
        std::lock_guard lock(stateLock_);
        journal_ = std::move(journal);
    }

    std::int64_t lineNumber = 0;
    for (int header = 0; header < 2 && !list.atEnd(); ++header) {
        list.readLine();
        ++lineNumber;
    }

    host_.setStatus("İşlem Yapılıyor, Lütfen Bekleyiniz");

    known_.reset();
    if (knownBarcodesEnabled_) known_ = readKnownBarcodes(session_.catalogue());

    const bool stopped = importLines(list, lineNumber, *chosenGroup);
    list.close();
    if (guard) guard->release();
    if (stopped) return Outcome::Stopped;
    if (dryRun_) return Outcome::Completed;

    host_.setStatus("İşlem Tamamlandı");
    if (const std::optional<std::string> notice = tooLongNotice()) messages_.show(*notice, "Dikkat");
    if (const std::optional<std::string> problem = journalProblem()) messages_.show(*problem, "Dikkat");
    messages_.show("Güncelleme İşlemi Tamamlandı\rEklenen Ürün Adedi : " + std::to_string(count()), "Bilgi");
    host_.closeMainWindow();
    return Outcome::Completed;
}

// A stop request is looked at before each line and after the last one, never
// within a line: the host handles events inside a line, and a card must keep
// its price. The batch is looked at before each line too.
bool ImportRun::importLines(StockListFile& list, std::int64_t lineNumber, std::int32_t group) {
    JournalRow row; // of the line in progress, or of the next one
    try {
        for (;;) {
            row = JournalRow{};
            row.line = lineNumber + 1;
            if (batchDue()) commitBatch();
            if (stopRequested()) break;
            if (list.atEnd()) {
                commitBatch();
                host_.reportProgress({list.bytesConsumed(), list.fileSize(), committed_.lines, committed_.added, true});
                closeJournal();
                return false;
            }
            const StockListRecord record = cutFields(list.readLine());
            ++lineNumber;
            ++summary_.lines;
            row.barcode = record.barcode;
            row.name = record.name;
            beginLine(row);
            host_.reportProgress({list.bytesConsumed(), list.fileSize(), summary_.lines, committed_.added});
            row.outcome = dryRun_ ? previewLine(record) : importLine(list, record, group, row);
            tally(row.outcome);
            if (row.outcome == LineOutcome::BarcodeTooLong) noteTooLong(row.line);
            lineDone(row);
        }
        commitBatch();
    } catch (...) {
        // A failure of the database as a whole (a commit's included) undoes
        // the batch; any other error keeps what the lines before it did (the
        // list changed, a read error, a lookup that fails on its line's
        // value): the batch is committed first, unless a product is half
        // done.
        bool ofDatabase = false;
        try {
            throw;
        } catch (const DbError& error) {
            ofDatabase = failureScope(error) == FailureScope::Database;
        } catch (...) {
        }
        if (!ofDatabase && !productOpen_ && !commitFailed_) {
            try {
                commitBatch();
            } catch (...) {
                // Undone below; the error that ended the run is reported.
            }
        }
        const bool undone = batchOpen_;
        undoBatch();
        {
            std::lock_guard lock(stateLock_);
            // The DURDU row names the first line of an undone batch: from
            // there on, nothing of the list was committed.
            if (undone && !batchRows_.empty()) {
                const JournalRow& first = batchRows_.front();
                row.line = first.line;
                row.barcode = first.barcode;
                row.name = first.name;
            }
            batchRows_.clear();
        }
        row.outcome = LineOutcome::Stopped;
        row.stockCode.reset();
        row.priceDate.reset();
        row.price.reset();
        row.message = currentErrorText();
        finishLine(row);
        closeJournal();
        throw;
    }
    host_.reportProgress({list.bytesConsumed(), list.fileSize(), committed_.lines, committed_.added, true});
    row.outcome = LineOutcome::Stopped;
    row.message = stopRequestText();
    finishLine(row);
    closeJournal();
    return true;
}

LineOutcome ImportRun::importLine(const StockListFile& list, const StockListRecord& record, std::int32_t group,
                                  JournalRow& row) {
    Catalogue& catalogue = session_.catalogue();
    if (record.barcodeOverflows) {
        row.message = kTooLongText;
        return LineOutcome::BarcodeTooLong;
    }
    if (record.barcode.empty()) return LineOutcome::NoBarcode;
    if (isKnown(record.barcode)) return LineOutcome::Known;
    // A list that another program rewrites, cuts or extends while it is read
    // mixes old and new lines: nothing of it is written from then on.
    if (list.changedSinceOpen()) throw Error(kListChangedText);

    const std::int32_t code = catalogue.nextStockCode();
    const double vatRate = parseNumberField(record.vatRate, settings_);
    const double profitRate = parseNumberField(record.profitRate, settings_);
    openBatch();
    productOpen_ = true;
    try {
        catalogue.insertCard(code, record.barcode, record.name, group, vatRate, profitRate);
    } catch (const DbError& error) {
        if (failureScope(error) == FailureScope::Database) throw;
        productOpen_ = false;
        // The server has undone the refused insert by itself, and nothing
        // else: the batch before it is committed before the message, so that
        // the transaction is clean while the user reads it.
        commitBatch();
        reportRefusal(kInsertFailed, error);
        row.message = errorText(error);
        return LineOutcome::CardFailed;
    }

    LineOutcome outcome = LineOutcome::AddedWithoutPrice;
    std::optional<DbError> priceRefusal;
    const double date = parseDateField(record.priceDate, settings_, currentYear_);
    const double price = parseNumberField(record.price, settings_);
    if (date > 0 && price > 0) {
        row.priceDate = std::floor(date);
        row.price = price;
        try {
            catalogue.updatePrice(code, OleDate{date}, price);
            outcome = LineOutcome::Added;
        } catch (const DbError& error) {
            if (failureScope(error) == FailureScope::Database) throw;
            // The server has undone the failed call by itself, and nothing
            // before it: the card stays.
            priceRefusal = error;
            outcome = LineOutcome::PriceFailed;
        }
    }
    productOpen_ = false;
    ++summary_.added;
    row.stockCode = code;
    // A code the lookup would not read as greater than 0 keeps the barcode
    // unknown, as the lookup would.
    if (known_ && code > 0) known_->counted.insert(record.barcode);
    if (priceRefusal) {
        // The card is committed, with the batch, before the price's message
        // shows.
        commitBatch();
        reportRefusal(kPriceFailed, *priceRefusal);
        row.message = errorText(*priceRefusal);
    }
    return outcome;
}

void ImportRun::openBatch() {
    if (batchOpen_) return;
    batchOpen_ = true;
    batchStart_ = std::chrono::steady_clock::now();
}

bool ImportRun::batchDue() const { return batchOpen_ && std::chrono::steady_clock::now() - batchStart_ >= batchAge_; }

// The batch's products end in one commit; then its rows are written and its
// counts published, in line order. A commit that fails raises, and the
// caller undoes the batch.
void ImportRun::commitBatch() {
    if (!batchOpen_) return;
    try {
        session_.transaction().commitRetaining();
    } catch (...) {
        commitFailed_ = true;
        throw;
    }
    batchOpen_ = false;
    std::lock_guard lock(stateLock_);
    if (journal_) journal_->write(batchRows_);
    batchRows_.clear();
    committed_ = summary_;
    finished_ = committed_;
}

// However the run leaves an open batch without its commit, what the batch
// wrote is rolled back, so that neither a later commit retaining nor the
// program's end commits what the run did not count; when even the rollback
// fails (the connection is gone), the transaction is ended, and the server
// drops what it held.
void ImportRun::undoBatch() noexcept {
    productOpen_ = false;
    if (!batchOpen_) return;
    batchOpen_ = false;
    Transaction& transaction = session_.transaction();
    try {
        transaction.rollbackRetaining();
    } catch (...) {
        transaction.rollbackSilently();
    }
}

void ImportRun::lineDone(const JournalRow& row) {
    if (!batchOpen_) {
        committed_ = summary_;
        finishLine(row);
        return;
    }
    std::lock_guard lock(stateLock_);
    batchRows_.push_back(row);
    inProgress_ = JournalRow{};
    inProgress_.line = row.line + 1;
}

void ImportRun::beginLine(const JournalRow& row) {
    std::lock_guard lock(stateLock_);
    inProgress_ = row;
}

void ImportRun::finishLine(const JournalRow& row) {
    std::lock_guard lock(stateLock_);
    if (journal_) journal_->write(row);
    finished_ = committed_;
    inProgress_ = JournalRow{};
    inProgress_.line = row.line + 1;
}

void ImportRun::closeJournal() {
    std::lock_guard lock(stateLock_);
    if (journal_) journal_->close();
}

std::optional<ImportRun::DeadlineEnd> ImportRun::endAtDeadline() noexcept {
    try {
        std::unique_lock lock(stateLock_, std::defer_lock);
        // The run holds the lock only while it writes a row; a run blocked
        // in a row's write (a disk that hangs) is not waited for.
        for (int attempt = 0; attempt < kDeadlineLockAttempts && !lock.try_lock(); ++attempt) {
            std::this_thread::sleep_for(kDeadlineLockPause);
        }
        if (!lock.owns_lock()) return std::nullopt;
        DeadlineEnd end{finished_, {}};
        if (journal_) {
            // From the batch's first line on, the rows may or may not be in
            // the database: its commit may be under way.
            const bool inBatch = !batchRows_.empty();
            JournalRow row = inBatch ? batchRows_.front() : inProgress_;
            row.outcome = LineOutcome::Stopped;
            row.stockCode.reset();
            row.priceDate.reset();
            row.price.reset();
            row.message = stopRequestText() + (inBatch ? kDeadlineBatchText : kDeadlineText);
            journal_->write(row);
            // Rows the run might still write after this one are dropped.
            journal_->close();
            if (journal_->whole()) end.journalPath = journal_->path();
        }
        return end;
    } catch (...) {
        return std::nullopt;
    }
}

// A barcode in the set is known; any other is looked up, and the database's
// own comparison (collations included) decides.
bool ImportRun::isKnown(const std::string& barcode) {
    if (known_ && known_->known(barcode)) return true;
    return session_.catalogue().findStockCode(barcode) > 0;
}

LineOutcome ImportRun::previewLine(const StockListRecord& record) {
    if (record.barcodeOverflows) return LineOutcome::BarcodeTooLong;
    if (record.barcode.empty()) return LineOutcome::NoBarcode;
    if (isKnown(record.barcode)) return LineOutcome::Known;
    if (!previewed_.insert(record.barcode).second) return LineOutcome::Known;
    ++summary_.added;
    const double date = parseDateField(record.priceDate, settings_, currentYear_);
    const double price = parseNumberField(record.price, settings_);
    return date <= 0 || price <= 0 ? LineOutcome::AddedWithoutPrice : LineOutcome::Added;
}

// Counts the outcome; `added` grows in the line itself, once its card is
// whole. What the run reports (committed_) follows the batch's commit.
void ImportRun::tally(LineOutcome outcome) {
    switch (outcome) {
    case LineOutcome::Added:
        break;
    case LineOutcome::AddedWithoutPrice:
        ++summary_.withoutPrice;
        break;
    case LineOutcome::PriceFailed:
        ++summary_.priceFailed;
        break;
    case LineOutcome::CardFailed:
        ++summary_.cardFailed;
        break;
    case LineOutcome::Known:
        ++summary_.known;
        break;
    case LineOutcome::NoBarcode:
        ++summary_.blank;
        break;
    case LineOutcome::BarcodeTooLong:
        ++summary_.barcodeTooLong;
        break;
    case LineOutcome::Stopped:
        break;
    }
}

std::string ImportRun::stoppedMessage(std::int64_t added) {
    return "Güncelleme Durduruldu\rEklenen Ürün Adedi : " + std::to_string(added) +
           "\rKalan Ürünler Sonraki Güncellemede Eklenir";
}

void ImportRun::noteTooLong(std::int64_t line) {
    if (tooLongLines_.size() < kOverflowLinesNamed) tooLongLines_.push_back(line);
}

std::optional<std::string> ImportRun::tooLongNotice() const {
    if (summary_.barcodeTooLong == 0) return std::nullopt;
    return overflowNotice(summary_.barcodeTooLong, tooLongLines_);
}

std::string ImportRun::journalPath() const {
    std::lock_guard lock(stateLock_);
    return journal_ && journal_->whole() ? journal_->path() : std::string();
}

std::optional<std::string> ImportRun::journalProblem() const {
    std::lock_guard lock(stateLock_);
    if (!journal_ || !journal_->failure()) return std::nullopt;
    return "Rapor Dosyası Yazılamadı\r" + journal_->path() + '\r' + errorText(*journal_->failure());
}

} // namespace tesvira
