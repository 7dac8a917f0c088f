#include "import/ImportRun.h"

#include "dbaccess/Cp1254.h"
#include "import/FieldConversions.h"
#include "import/StockListFile.h"
#include "import/StopRequest.h"

namespace tesvira {

ImportRun::ImportRun(Database& database, Transaction& transaction, Catalogue& catalogue, ImportHost& host,
                     MessageBox& messages, RegionalSettings settings, int currentYear)
    : IBDB(database), IBTR(transaction), catalogue_(catalogue), host_(host), messages_(messages),
      settings_(settings), currentYear_(currentYear), listPath_(LocateStockList()) {}

void ImportRun::refuse(const char* utf8Text, const char* utf8Title) {
    messages_.show(cp1254FromUtf8(utf8Text), cp1254FromUtf8(utf8Title));
}

ImportRun::Outcome ImportRun::Run() {
    count_ = 0;
    if (!IBDB.isConnected()) {
        refuse("Database Bağlantısı Yok", "Hata");
        return Outcome::Refused;
    }
    // New cards take their group key from the group list's current row; it is
    // set to the chosen group here, so cards never land in another group, nor
    // in a group that does not exist because the list was empty.
    const std::optional<std::int32_t> group = host_.ChosenGroup();
    if (!group || !catalogue_.groups().locate(*group)) {
        refuse("Ürün Grubu Seçilmemiş", "Hata");
        return Outcome::Refused;
    }
    if (!IBTR.isActive()) IBTR.start();

    if (!StockListExists(listPath_)) {
        refuse("KAMUSTOK.TXT Dosyası Programın Çalıştığı Klasörde Olmalıdır", "Dikkat");
        return Outcome::Refused;
    }
    StockListFile list;
    if (!list.Open(listPath_)) {
        refuse("KAMUSTOK.TXT Dosyası Açılamadı, İşlem Devam Edemez", "Dikkat");
        return Outcome::Refused;
    }
    for (int header = 0; header < 2 && !list.AtEnd(); ++header) list.ReadLine();

    host_.HandlePendingEvents();
    host_.SetStatus(cp1254FromUtf8("İşlem Yapılıyor, Lütfen Bekleyiniz"));
    host_.HandlePendingEvents();

    // A stop request is looked at before each line and after the last one,
    // never within a line: the host handles events inside a line, and a card
    // must keep its price.
    bool stopped = false;
    for (;;) {
        stopped = stopRequested();
        if (stopped || list.AtEnd()) break;
        const StockListRecord record = CutFields(list.ReadLine());
        host_.ReportProgress(list.BytesConsumed(), list.FileSize());
        if (record.barcode.empty()) continue;
        if (catalogue_.FindStockCode(record.barcode) > 0) continue;

        IBTR.commitRetaining();
        const std::int32_t code = catalogue_.NextStockCode();
        const double vatRate = ParseNumberField(record.vatRate, settings_);
        const double profitRate = ParseNumberField(record.profitRate, settings_);
        if (!catalogue_.InsertStockCard(code, record.barcode, record.name, vatRate, profitRate)) continue;
        ++count_;
        IBTR.commitRetaining();

        const double date = ParseDateField(record.priceDate, settings_, currentYear_);
        const double price = ParseNumberField(record.price, settings_);
        if (date > 0 && price > 0 && catalogue_.UpdateStockPrice(code, OleDate{date}, price)) {
            IBTR.commitRetaining();
        }
    }
    list.Close();
    if (stopped) {
        IBTR.commitRetaining();
        return Outcome::Stopped;
    }

    host_.HandlePendingEvents();
    host_.SetStatus(cp1254FromUtf8("İşlem Tamamlandı"));
    host_.HandlePendingEvents();
    messages_.show(cp1254FromUtf8("Güncelleme İşlemi Tamamlandı") + '\r' +
                       cp1254FromUtf8("Eklenen Ürün Adedi : ") + std::to_string(count_),
                   cp1254FromUtf8("Bilgi"));
    host_.CloseMainWindow();
    return Outcome::Completed;
}

} // namespace tesvira
