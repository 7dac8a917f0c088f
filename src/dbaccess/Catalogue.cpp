#include "dbaccess/Catalogue.h"

#include "dbaccess/Cp1254.h"
#include "dbaccess/Error.h"

#include <cmath>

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

Catalogue::Catalogue(Transaction& transaction, MessageBox& messages)
    : QSTOKGRUP(transaction), QARA(transaction), QGEN(transaction), QSTOK(transaction), QFIYAT(transaction),
      transaction_(transaction), messages_(messages) {
    QSTOKGRUP.setSql(kGroupListSql);
    QARA.setSql(kLookupSql);
    QSTOK.setSql(kInsertSql);
    QFIYAT.setSql(kPriceSql);
}

void Catalogue::OpenGroupList() {
    if (groups_.isOpen()) return;
    QSTOKGRUP.execute();
    // Only the key and the name are read: the rates come with the list but
    // serve nothing here, and a database may declare them as text that does
    // not convert.
    std::vector<StockGroup> rows;
    while (QSTOKGRUP.fetch()) {
        rows.push_back({QSTOKGRUP.asInteger(0), QSTOKGRUP.asText(1)});
    }
    groups_.assign(std::move(rows));
}

void Catalogue::CloseGroupList() noexcept {
    try {
        QSTOKGRUP.close();
    } catch (const Error&) {
        // Rows are already in memory; a cursor the server lost needs no closing.
    }
    groups_.clear();
}

std::int32_t Catalogue::FindStockCode(const std::string& barcode) {
    QARA.close();
    QARA.setText("BARKOD", barcode);
    QARA.execute();
    const std::int32_t code = QARA.fetch() ? QARA.asInteger(0) : 0;
    QARA.close();
    return code;
}

std::int32_t Catalogue::NextStockCode() {
    QGEN.close();
    QGEN.setSql(kGeneratorSql);
    QGEN.execute();
    if (!QGEN.fetch()) throw DbError("The generator SKOD gave no value");
    const std::int32_t code = QGEN.asInteger(0);
    QGEN.close();
    return code;
}

bool Catalogue::executeReported(Statement& statement, const std::string& failureLine) {
    try {
        statement.execute();
        return true;
    } catch (const Error& error) {
        transaction_.rollbackRetaining();
        messages_.show(failureLine + '\r' + error.windows1254Text(), "Dikkat");
        return false;
    }
}

bool Catalogue::InsertStockCard(std::int32_t code, const std::string& barcode, const std::string& name,
                                double vatRate, double profitRate) {
    QSTOK.close();
    QSTOK.setInteger("SKOD", code);
    QSTOK.setText("BARKOD1", barcode);
    QSTOK.setText("STOKADI", name);
    QSTOK.setInteger("STOKGRUP", CurrentGroupKey());
    QSTOK.setDouble("KDVOR", vatRate);
    QSTOK.setDouble("KAROR", profitRate);
    return executeReported(QSTOK, insertFailed());
}

bool Catalogue::UpdateStockPrice(std::int32_t code, OleDate date, double price) {
    QFIYAT.close();
    QFIYAT.setInteger("SKOD", code);
    QFIYAT.setDate("TARIH", OleDate{std::floor(date.days)});
    QFIYAT.setDouble("ESKIFIYAT", 0.0);
    QFIYAT.setDouble("YENIFIYAT", price);
    QFIYAT.setDouble("ARTIS", 0.0);
    return executeReported(QFIYAT, priceFailed());
}

} // namespace tesvira
