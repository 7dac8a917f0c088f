#include "import/ImportRun.h"

#include "dbaccess/Cp1254.h"
#include "dbaccess/ImportGuard.h"
#include "import/FieldConversions.h"
#include "import/KnownBarcodes.h"
#include "import/StockListFile.h"
#include "import/StopRequest.h"

#include <cmath>
#include <cstring>
#include <ctime>
#include <new>
#include <stdexcept>
#include <string_view>

namespace tesvira {

namespace {

const std::string& insertFailed() {
    static const std::string text = cp1254FromUtf8("Stok Kartı Kaydedilemedi");
    return text;
}

const std::string& priceFailed() {
    static const std::string text = cp1254FromUtf8("Stok Fiyatı Kaydedilemedi");
    return text;
}

// The text of the error being handled, for the journal (UTF-8); call it only
// inside a catch block.
std::string currentErrorText() {
    try {
        throw;
    } catch (const Error& error) {
        return error.utf8Text();
    } catch (const std::exception& error) {
        return error.what();
    } catch (...) {
        return {};
    }
}

// The journal's word for a stop request, naming the signal that made it.
std::string stopRequestText() {
    std::string text = "Durdurma isteği";
    if (const int signal = stopSignal()) {
        const char* name = ::sigabbrev_np(signal);
        text += name ? " (SIG" + std::string(name) + ")" : " (" + std::to_string(signal) + ")";
    }
    return text;
}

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
    : session_(session), host_(host), messages_(messages), settings_(settings), currentYear_(currentYear),
      listPath_(locateStockList()) {}

void ImportRun::refuse(const char* utf8Text, const char* utf8Title) {
    messages_.show(cp1254FromUtf8(utf8Text), cp1254FromUtf8(utf8Title));
}

void ImportRun::reportRefusedWrite(const std::string& failureLine, const DbError& error) {
    session_.transaction().rollbackRetaining();
    messages_.show(failureLine + '\r' + error.windows1254Text(), cp1254FromUtf8("Dikkat"));
}

ImportRun::Outcome ImportRun::run(std::optional<std::int32_t> chosenGroup) {
    summary_ = RunSummary{};
    journal_.reset();
    previewed_.clear();
    Transaction& transaction = session_.transaction();
    if (!session_.isConnected()) {
        refuse("Database Bağlantısı Yok", "Hata");
        return Outcome::Refused;
    }
    // Only a group among those read: cards never land in a group that does
    // not exist, such as one an empty group table would suggest.
    if (!chosenGroup || !session_.hasGroup(*chosenGroup)) {
        refuse("Ürün Grubu Seçilmemiş", "Hata");
        return Outcome::Refused;
    }
    if (!transaction.isActive()) transaction.start();

    if (!stockListExists(listPath_)) {
        std::string text = cp1254FromUtf8("KAMUSTOK.TXT Dosyası Programın Çalıştığı Klasörde Olmalıdır");
        if (!listFolderShown_.empty()) text += '\r' + cp1254FromUtf8(listFolderShown_);
        messages_.show(text, cp1254FromUtf8("Dikkat"));
        return Outcome::Refused;
    }
    StockListFile list;
    if (!list.open(listPath_)) {
        refuse("KAMUSTOK.TXT Dosyası Açılamadı, İşlem Devam Edemez", "Dikkat");
        return Outcome::Refused;
    }
    // One import at a time per database, held until the list is done; a dry
    // run writes nothing and needs none. The refusal names the copy that
    // holds it; a copy whose connection stopped answering is ended instead,
    // and the user is told so once before the work.
    std::optional<ImportGuard> guard;
    if (!dryRun_) {
        guard.emplace(session_.database(), session_.catalogue().attachmentId(), leaseTiming_);
        if (!guard->held()) {
            std::string text = cp1254FromUtf8(
                "Bu Veritabanında Başka Bir Güncelleme İşlemi Sürüyor\rO İşlem Bittikten Sonra Tekrar Deneyiniz");
            if (guard->holder()) text += '\r' + guard->holder()->refusalLine();
            messages_.show(text, cp1254FromUtf8("Dikkat"));
            return Outcome::Refused;
        }
        if (!guard->endedHolders().empty()) {
            std::string text =
                cp1254FromUtf8("Bağlantısı Yanıt Vermeyen Yarım Kalmış Bir Güncelleme İşlemi Sonlandırıldı");
            for (const ImportGuard::Holder& ended : guard->endedHolders()) text += '\r' + ended.endedLine();
            text += '\r' + cp1254FromUtf8("Güncelleme İşlemi Kaldığı Yerden Devam Ediyor");
            messages_.show(text, cp1254FromUtf8("Dikkat"));
        }
    }
    journal_ = std::make_unique<RunJournal>();
    if (journalEnabled_ && !dryRun_) journal_->create(listPath_, std::time(nullptr));

    std::int64_t lineNumber = 0;
    for (int header = 0; header < 2 && !list.atEnd(); ++header) {
        list.readLine();
        ++lineNumber;
    }

    host_.handlePendingEvents();
    host_.setStatus(cp1254FromUtf8("İşlem Yapılıyor, Lütfen Bekleyiniz"));
    host_.handlePendingEvents();

    known_.reset();
    if (knownBarcodesEnabled_) known_ = readKnownBarcodes(session_.catalogue());

    // A stop request is looked at before each line and after the last one,
    // never within a line: the host handles events inside a line, and a card
    // must keep its price.
    bool stopped = false;
    JournalRow row;  // of the line in progress, or of the next one
    try {
        for (;;) {
            row = JournalRow{};
            row.line = lineNumber + 1;
            stopped = stopRequested();
            if (stopped || list.atEnd()) break;
            const StockListRecord record = cutFields(list.readLine());
            ++lineNumber;
            ++summary_.lines;
            row.barcode = record.barcode;
            row.name = record.name;
            host_.reportProgress(list.bytesConsumed(), list.fileSize());
            row.outcome = dryRun_ ? previewLine(record) : importLine(record, *chosenGroup, row);
            tally(row.outcome);
            journal_->write(row);
        }
    } catch (...) {
        row.outcome = LineOutcome::Stopped;
        row.message = currentErrorText();
        journal_->write(row);
        journal_->close();
        throw;
    }
    list.close();
    if (guard) guard->release();
    if (stopped) {
        row.outcome = LineOutcome::Stopped;
        row.message = stopRequestText();
        journal_->write(row);
        journal_->close();
        if (!dryRun_) transaction.commitRetaining();
        return Outcome::Stopped;
    }
    journal_->close();
    if (dryRun_) return Outcome::Completed;

    host_.handlePendingEvents();
    host_.setStatus(cp1254FromUtf8("İşlem Tamamlandı"));
    host_.handlePendingEvents();
    if (const std::optional<std::string> problem = journalProblem()) messages_.show(*problem, cp1254FromUtf8("Dikkat"));
    messages_.show(cp1254FromUtf8("Güncelleme İşlemi Tamamlandı") + '\r' +
                       cp1254FromUtf8("Eklenen Ürün Adedi : ") + std::to_string(count()),
                   cp1254FromUtf8("Bilgi"));
    host_.closeMainWindow();
    return Outcome::Completed;
}

LineOutcome ImportRun::importLine(const StockListRecord& record, std::int32_t group, JournalRow& row) {
    Transaction& transaction = session_.transaction();
    Catalogue& catalogue = session_.catalogue();
    if (record.barcode.empty()) return LineOutcome::NoBarcode;
    if (isKnown(record.barcode)) return LineOutcome::Known;

    transaction.commitRetaining();
    const std::int32_t code = catalogue.nextStockCode();
    const double vatRate = parseNumberField(record.vatRate, settings_);
    const double profitRate = parseNumberField(record.profitRate, settings_);
    try {
        catalogue.insertCard(code, record.barcode, record.name, group, vatRate, profitRate);
    } catch (const DbError& error) {
        reportRefusedWrite(insertFailed(), error);
        row.message = error.utf8Text();
        return LineOutcome::CardFailed;
    }
    ++summary_.added;
    // A code the lookup would not read as greater than 0 keeps the barcode
    // unknown, as the lookup would.
    if (known_ && code > 0) known_->counted.insert(record.barcode);
    transaction.commitRetaining();
    row.stockCode = code;

    const double date = parseDateField(record.priceDate, settings_, currentYear_);
    const double price = parseNumberField(record.price, settings_);
    if (date <= 0 || price <= 0) return LineOutcome::AddedWithoutPrice;
    row.priceDate = std::floor(date);
    row.price = price;
    try {
        catalogue.updatePrice(code, OleDate{date}, price);
    } catch (const DbError& error) {
        // The card stays: it was committed before its price.
        reportRefusedWrite(priceFailed(), error);
        row.message = error.utf8Text();
        return LineOutcome::PriceFailed;
    }
    transaction.commitRetaining();
    return LineOutcome::Added;
}

// A barcode in the set is known; any other is looked up, and the database's
// own comparison (collations included) decides.
bool ImportRun::isKnown(const std::string& barcode) {
    if (known_ && known_->known(barcode)) return true;
    return session_.catalogue().findStockCode(barcode) > 0;
}

LineOutcome ImportRun::previewLine(const StockListRecord& record) {
    if (record.barcode.empty()) return LineOutcome::NoBarcode;
    if (isKnown(record.barcode)) return LineOutcome::Known;
    if (!previewed_.insert(record.barcode).second) return LineOutcome::Known;
    ++summary_.added;
    const double date = parseDateField(record.priceDate, settings_, currentYear_);
    const double price = parseNumberField(record.price, settings_);
    return date <= 0 || price <= 0 ? LineOutcome::AddedWithoutPrice : LineOutcome::Added;
}

// Counts the outcome; `added` grows in the line itself, at the moment the
// card is inserted, as the window's count always has.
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
    case LineOutcome::Stopped:
        break;
    }
}

std::string ImportRun::journalPath() const {
    return journal_ && journal_->created() ? journal_->path() : std::string();
}

std::optional<std::string> ImportRun::journalProblem() const {
    if (!journal_ || !journal_->failure()) return std::nullopt;
    return cp1254FromUtf8("Rapor Dosyası Yazılamadı") + '\r' + cp1254FromUtf8(journal_->path()) + '\r' +
           journal_->failure()->windows1254Text();
}

} // namespace tesvira
