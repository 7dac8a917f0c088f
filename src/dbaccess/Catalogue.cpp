#include "dbaccess/Catalogue.h"

#include "dbaccess/Error.h"

#include <cmath>

namespace tesvira {

Catalogue::Catalogue(Transaction& transaction)
    : client_(transaction.database().client()), groupListQuery_(transaction), stockCodeLookup_(transaction),
      stockCodeGenerator_(transaction), insertCardCommand_(transaction), priceCall_(transaction),
      knownBarcodesQuery_(transaction), attachmentIdQuery_(transaction), creationTimeQuery_(transaction) {
    groupListQuery_.setSql(kGroupListSql);
    stockCodeLookup_.setSql(kLookupSql);
    stockCodeGenerator_.setSql(kGeneratorSql);
    insertCardCommand_.setSql(kInsertSql);
    priceCall_.setSql(kPriceSql);
    knownBarcodesQuery_.setSql(kKnownBarcodesSql);
    attachmentIdQuery_.setSql(kAttachmentIdSql);
    creationTimeQuery_.setSql(kCreationTimeSql);
}

std::vector<StockGroup> Catalogue::readGroups() {
    try {
        groupListQuery_.close();
    } catch (const DbError&) {
        // A cursor that an earlier read left open and the server has lost
        // needs no closing.
    }
    groupListQuery_.execute();
    // Only the key and the name are read: the rates come with the list but
    // serve nothing here, and a database may declare them as text that does
    // not convert.
    std::vector<StockGroup> groups;
    while (groupListQuery_.fetch()) {
        groups.push_back({groupListQuery_.asInteger(0), groupListQuery_.asText(1)});
    }
    return groups;
}

std::int32_t Catalogue::findStockCode(const std::string& barcode) {
    // The client's call conditions set up once for the lookup's calls.
    const FbClient::CallScope calls(client_);
    stockCodeLookup_.close();
    stockCodeLookup_.setText("BARKOD", barcode);
    stockCodeLookup_.execute();
    const std::int32_t code = stockCodeLookup_.fetch() ? stockCodeLookup_.asInteger(0) : 0;
    stockCodeLookup_.close();
    return code;
}

void Catalogue::readKnownBarcodes(const std::function<void(std::string_view barcode, bool counted)>& take) {
    Statement& query = knownBarcodesQuery_;
    try {
        // The client's call conditions set up once for all rows, not per row.
        const FbClient::CallScope calls(client_);
        query.execute();
        while (query.fetch()) {
            // The code as the lookup reads it: 0.4 reads as 0, 0.6 as 1.
            const bool counted = !query.isNull(0) && query.asInteger(0) > 0;
            // Columns 1 and 2 are BARKOD1 and BARKOD2 in the select list, so a card hands over two
            // barcodes, one or none.
            for (const std::size_t column : {1, 2}) {
                if (query.isNull(column)) continue;
                std::string barcode = query.asText(column);
                // For a barcode of blanks alone find_last_not_of gives npos, and npos + 1 wraps to
                // 0: the whole text is erased and take receives an empty barcode.
                barcode.erase(barcode.find_last_not_of(' ') + 1);
                take(barcode, counted);
            }
        }
    } catch (...) {
        // The close gets its own try so that its DbError cannot replace the failure being handled,
        // which is the one the caller must see.
        try {
            query.close();
        } catch (const DbError&) {
            // A cursor the server has lost needs no closing.
        }
        throw;
    }
}

std::int32_t Catalogue::nextStockCode() {
    // One row, read with the execution itself: one call to the client (one
    // round trip to a server) per new product.
    if (!stockCodeGenerator_.executeSingleton()) throw DbError("SKOD Üreteci Değer Vermedi");
    return stockCodeGenerator_.asInteger(0);
}

void Catalogue::insertCard(std::int32_t code, const std::string& barcode, const std::string& name,
                           std::int32_t groupKey, double vatRate, double profitRate) {
    insertCardCommand_.close();
    insertCardCommand_.setInteger("SKOD", code);
    insertCardCommand_.setText("BARKOD1", barcode);
    insertCardCommand_.setText("STOKADI", name);
    insertCardCommand_.setInteger("STOKGRUP", groupKey);
    insertCardCommand_.setDouble("KDVOR", vatRate);
    insertCardCommand_.setDouble("KAROR", profitRate);
    insertCardCommand_.execute();
}

void Catalogue::updatePrice(std::int32_t code, OleDate date, double price) {
    priceCall_.close();
    priceCall_.setInteger("SKOD", code);
    // floor drops the time of day: 45000.75 becomes 45000.0, the same day at midnight.
    priceCall_.setDate("TARIH", OleDate{std::floor(date.days)});
    priceCall_.setDouble("ESKIFIYAT", 0.0);
    priceCall_.setDouble("YENIFIYAT", price);
    priceCall_.setDouble("ARTIS", 0.0);
    priceCall_.execute();
}

std::int64_t Catalogue::attachmentId() {
    attachmentIdQuery_.close();
    attachmentIdQuery_.execute();
    if (!attachmentIdQuery_.fetch()) throw DbError("CURRENT_CONNECTION gave no value");
    const std::int64_t id = attachmentIdQuery_.asInt64(0);
    attachmentIdQuery_.close();
    return id;
}

std::string Catalogue::creationTime() {
    creationTimeQuery_.close();
    creationTimeQuery_.execute();
    if (!creationTimeQuery_.fetch()) throw DbError("MON$DATABASE gave no row");
    // The text is copied out while the cursor is still on its row; the close comes after.
    const std::string created = creationTimeQuery_.asText(0);
    creationTimeQuery_.close();
    return created;
}

} // namespace tesvira
