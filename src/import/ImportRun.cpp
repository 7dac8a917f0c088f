#include "import/ImportRun.h"

#include "dbaccess/Cp1254.h"
#include "dbaccess/ImportGuard.h"
#include "import/FieldConversions.h"
#include "import/StockListFile.h"
#include "import/StopRequest.h"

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
    count_ = 0;
    Transaction& transaction = session_.transaction();
    Catalogue& catalogue = session_.catalogue();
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
        refuse("KAMUSTOK.TXT Dosyası Programın Çalıştığı Klasörde Olmalıdır", "Dikkat");
        return Outcome::Refused;
    }
    StockListFile list;
    if (!list.open(listPath_)) {
        refuse("KAMUSTOK.TXT Dosyası Açılamadı, İşlem Devam Edemez", "Dikkat");
        return Outcome::Refused;
    }
    // One import at a time per database, held until the list is done.
    ImportGuard guard(session_.database());
    if (!guard.held()) {
        refuse("Bu Veritabanında Başka Bir Güncelleme İşlemi Sürüyor\rO İşlem Bittikten Sonra Tekrar Deneyiniz",
               "Dikkat");
        return Outcome::Refused;
    }
    for (int header = 0; header < 2 && !list.atEnd(); ++header) list.readLine();

    host_.handlePendingEvents();
    host_.setStatus(cp1254FromUtf8("İşlem Yapılıyor, Lütfen Bekleyiniz"));
    host_.handlePendingEvents();

    // A stop request is looked at before each line and after the last one,
    // never within a line: the host handles events inside a line, and a card
    // must keep its price.
    bool stopped = false;
    for (;;) {
        stopped = stopRequested();
        if (stopped || list.atEnd()) break;
        const StockListRecord record = cutFields(list.readLine());
        host_.reportProgress(list.bytesConsumed(), list.fileSize());
        if (record.barcode.empty()) continue;
        if (catalogue.findStockCode(record.barcode) > 0) continue;

        transaction.commitRetaining();
        const std::int32_t code = catalogue.nextStockCode();
        const double vatRate = parseNumberField(record.vatRate, settings_);
        const double profitRate = parseNumberField(record.profitRate, settings_);
        try {
            catalogue.insertCard(code, record.barcode, record.name, *chosenGroup, vatRate, profitRate);
        } catch (const DbError& error) {
            reportRefusedWrite(insertFailed(), error);
            continue;
        }
        ++count_;
        transaction.commitRetaining();

        const double date = parseDateField(record.priceDate, settings_, currentYear_);
        const double price = parseNumberField(record.price, settings_);
        if (date <= 0 || price <= 0) continue;
        try {
            catalogue.updatePrice(code, OleDate{date}, price);
        } catch (const DbError& error) {
            // The card stays: it was committed before its price.
            reportRefusedWrite(priceFailed(), error);
            continue;
        }
        transaction.commitRetaining();
    }
    list.close();
    guard.release();
    if (stopped) {
        transaction.commitRetaining();
        return Outcome::Stopped;
    }

    host_.handlePendingEvents();
    host_.setStatus(cp1254FromUtf8("İşlem Tamamlandı"));
    host_.handlePendingEvents();
    messages_.show(cp1254FromUtf8("Güncelleme İşlemi Tamamlandı") + '\r' +
                       cp1254FromUtf8("Eklenen Ürün Adedi : ") + std::to_string(count_),
                   cp1254FromUtf8("Bilgi"));
    host_.closeMainWindow();
    return Outcome::Completed;
}

} // namespace tesvira
