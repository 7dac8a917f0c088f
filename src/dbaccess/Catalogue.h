#pragma once

#include "dbaccess/FbClient.h"
#include "dbaccess/Statement.h"
#include "dbaccess/StockGroup.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace tesvira {

// The statements through which the tool reads and changes the pharmacy's stock
// catalogue, each on the one connection and transaction. Every operation
// raises the database's failure (DbError) to its caller; committing and
// rolling back are the caller's decisions.
class Catalogue {
public:
    static constexpr const char* kGroupListSql = "SELECT KAYNO, ADI, KDVOR, KARORAN FROM STOKGRUP\nORDER BY ADI";
    static constexpr const char* kLookupSql =
        "SELECT SKOD, STOKADI FROM STOK\nWHERE (BARKOD1 = :BARKOD) OR (BARKOD2 = :BARKOD)";
    static constexpr const char* kGeneratorSql = "SELECT GEN_ID(SKOD,1) FROM RDB$DATABASE";
    static constexpr const char* kInsertSql =
        "INSERT INTO STOK\n"
        "(SKOD, BARKOD1, STOKADI, STOKGRUP, RECTIP, HESTIP, MIADTAKIP, KDVOR, KAROR, SATIS)\n"
        "VALUES\n"
        "(:SKOD, :BARKOD1, :STOKADI, :STOKGRUP, 0, 0, 1, :KDVOR, :KAROR, 2)";
    static constexpr const char* kPriceSql =
        "EXECUTE PROCEDURE FIYATGUNCELLE\n(:SKOD, :TARIH, :ESKIFIYAT, :YENIFIYAT, :ARTIS)";
    static constexpr const char* kKnownBarcodesSql = "SELECT SKOD, BARKOD1, BARKOD2 FROM STOK";
    static constexpr const char* kAttachmentIdSql = "SELECT CURRENT_CONNECTION FROM RDB$DATABASE";
    static constexpr const char* kCreationTimeSql = "SELECT MON$CREATION_DATE FROM MON$DATABASE";

    explicit Catalogue(Transaction& transaction);

    // The stock groups in the list's order (by name). Starts the transaction
    // (and connects) if needed.
    std::vector<StockGroup> readGroups();

    // SKOD of a card that has the barcode as BARKOD1 or BARKOD2; 0 when none has.
    std::int32_t findStockCode(const std::string& barcode);
    // Hands every barcode (BARKOD1 and BARKOD2, nulls left out) of every card
    // to take, in one query, with whether findStockCode would count the
    // card's code (greater than 0; a null reads as 0): each as the connection
    // delivers it, without trailing blanks (the database's padding rule), a
    // leading blank kept. A card may give the same barcode twice. On a failure
    // (DbError, or whatever take raises) the query is closed and the
    // transaction stays usable; barcodes handed over before it stay handed
    // over.
    void readKnownBarcodes(const std::function<void(std::string_view barcode, bool counted)>& take);
    // The generator SKOD advanced by 1.
    std::int32_t nextStockCode();
    // Inserts a card into the group with the key groupKey.
    void insertCard(std::int32_t code, const std::string& barcode, const std::string& name, std::int32_t groupKey,
                    double vatRate, double profitRate);
    // Records the price through FIYATGUNCELLE (old price 0, increase 0), the
    // date as a whole day. A call that fails leaves nothing of its work: the
    // server undoes a failed statement by itself, and what the transaction
    // did before it (the card) stays.
    void updatePrice(std::int32_t code, OleDate date, double price);
    // The server's id of the connection these statements run on
    // (MON$ATTACHMENT_ID), which the import guard names as the one that
    // imports.
    std::int64_t attachmentId();
    // When the database was created, as text; a database made anew at the
    // same path has another.
    std::string creationTime();

private:
    const FbClient& client_;
    Statement groupListQuery_;
    Statement stockCodeLookup_;
    Statement stockCodeGenerator_;
    Statement insertCardCommand_;
    Statement priceCall_;
    Statement knownBarcodesQuery_;
    Statement attachmentIdQuery_;
    Statement creationTimeQuery_;
};

} // namespace tesvira
