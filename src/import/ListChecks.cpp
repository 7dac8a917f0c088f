/*
 * Reads a stock list once before the import and turns what it finds into a refusal text, or into
 * nothing when the run may go on. listRefusal drives it: it looks at the encoding, lets surveyList
 * count the lines through surveyDate, then judges the counts, and the text builders above it word
 * the result. The survey consumes the list and rewinds it, so the import can read the same open
 * file afterwards. The open failure and overflow notice texts stand apart from that path.
 */
#include "import/ListChecks.h"

#include "import/FieldConversions.h"
#include "import/StockListRecord.h"

#include <algorithm>

namespace tesvira {

namespace {

using DateOrder = RegionalSettings::DateOrder;

// The sequence matters: otherDateOrder walks it and settles a tie for the order that comes first
// here.
constexpr DateOrder kOrders[] = {DateOrder::DayMonthYear, DateOrder::MonthDayYear, DateOrder::YearMonthDay};

// The enum's value is the index into notInSetOrder, which has three slots, so a new order needs a
// larger array as well as an entry in kOrders.
std::size_t indexOf(DateOrder order) { return static_cast<std::size_t>(order); }

// The order as a user reads it, and as tesvira.ini names it.
const char* orderText(DateOrder order) {
    switch (order) {
    case DateOrder::DayMonthYear:
        return "Gün.Ay.Yıl";
    case DateOrder::MonthDayYear:
        return "Ay.Gün.Yıl";
    case DateOrder::YearMonthDay:
        return "Yıl.Ay.Gün";
    }
    return "";
}

// These words must stay among those RegionalSettings::dateOrderNamed accepts, since the refusal
// tells the user to write them as date_order.
const char* orderSetting(DateOrder order) {
    switch (order) {
    case DateOrder::DayMonthYear:
        return "DMY";
    case DateOrder::MonthDayYear:
        return "MDY";
    case DateOrder::YearMonthDay:
        return "YMD";
    }
    return "";
}

// Tries the field under a settings value that differs from the default only in its order; a result
// of 0 from the parser counts as not a date.
bool readsAsDate(const std::string& field, DateOrder order, int currentYear) {
    RegionalSettings settings;
    settings.dateOrder = order;
    return parseDateField(field, settings, currentYear) != 0;
}

// A date that reads both in the set order and in another proves nothing and is not counted. With
// day-month-year set, a field that reads only as month-day-year adds 1 to slot 1; one that reads
// in both other orders adds 1 to each of their slots.
void surveyDate(ListSurvey& survey, const std::string& field, DateOrder setOrder, int currentYear) {
    const bool inSetOrder = readsAsDate(field, setOrder, currentYear);
    bool inAnother = false;
    for (const DateOrder order : kOrders) {
        if (order == setOrder || !readsAsDate(field, order, currentYear)) continue;
        inAnother = true;
        if (!inSetOrder) ++survey.notInSetOrder[indexOf(order)];
    }
    if (inSetOrder && !inAnother) ++survey.onlyInSetOrder;
}

// Any value but big endian is named little endian, so the caller must have made sure that the list
// is UTF-16.
std::string utf16Refusal(ListEncoding encoding) {
    const char* name =
        encoding == ListEncoding::Utf16BigEndian ? "UTF-16 BE (Unicode big endian)" : "UTF-16 LE (Unicode)";
    return std::string("KAMUSTOK.TXT Dosyası ") + name +
           " Kodlamasıyla Kaydedilmiş, Bu Kodlamayla Okunamaz\r"
           "Dosyayı ANSI (Windows-1254) ya da UTF-8 Kodlamasıyla Kaydedip Tekrar Deneyiniz "
           "(Not Defteri: Farklı Kaydet, Kodlama); UTF-8 Dosya Aynı Karakterlerle Okunur";
}

std::string overflowRefusal(const ListSurvey& survey) {
    return "KAMUSTOK.TXT Dosyası Beklenen Sütun Düzeninde Değil: Dolu " + std::to_string(survey.filledLines) +
           " Satırın " + std::to_string(survey.overflowing) +
           " Tanesinde Barkod 13 Sütuna Sığmıyor (14. Sütun Boş Değil)\r"
           "Hiçbir Şey Kaydedilmedi; Barkod 1-13. Sütunlarda, Ürün Adı 15. Sütundan İtibaren Olmalıdır";
}

std::string dateOrderRefusal(DateOrder listOrder, DateOrder desktopOrder) {
    return std::string("KAMUSTOK.TXT Dosyasındaki Tarihler ") + orderText(listOrder) +
           " Sırasında Yazılmış Görünüyor, Bu Bilgisayarın Tarih Sırası İse " + orderText(desktopOrder) +
           "\rTarihler Yanlış Kaydedilmesin Diye Hiçbir Şey Kaydedilmedi\r"
           "tesvira.ini Dosyasının [list] Bölümüne date_order=" +
           orderSetting(listOrder) + " Yazıp Tekrar Deneyiniz";
}

} // namespace

std::optional<ListSurvey::DateOrder> ListSurvey::otherDateOrder() const noexcept {
    std::optional<DateOrder> most;
    for (const DateOrder order : kOrders) {
        const std::int64_t count = notInSetOrder[indexOf(order)];
        // The strict comparison keeps the earlier order on a tie: counts of {0, 4, 4} give
        // month-day-year, because the second 4 is not above the first.
        if (count > 0 && (!most || count > notInSetOrder[indexOf(*most)])) most = order;
    }
    // A single date that reads only in the set order outweighs any number of the others, so a few
    // mistyped dates do not get a list refused.
    if (onlyInSetOrder > 0) return std::nullopt;
    return most;
}

ListSurvey surveyList(StockListFile& list, const RegionalSettings& settings, int currentYear, bool withDates) {
    ListSurvey survey;
    // The end is tested before each header line too, so a list of fewer than two lines gives an
    // all-zero survey.
    for (int header = 0; header < 2 && !list.atEnd(); ++header) list.readLine();
    while (!list.atEnd()) {
        const std::string line = list.readLine();
        // Blank lines stay out of filledLines; otherwise they would dilute the share of
        // overflowing lines.
        if (trimControlsView(line).empty()) continue;
        ++survey.filledLines;
        const StockListRecord record = cutFields(line);
        // When the barcode runs over its columns, the line's date is not surveyed, so it cannot
        // count for or against an order.
        if (record.barcodeOverflows) {
            ++survey.overflowing;
            continue;
        }
        if (withDates && !record.barcode.empty()) surveyDate(survey, record.priceDate, settings.dateOrder, currentYear);
    }
    list.rewind();
    return survey;
}

// The cheapest and most basic check comes first: the encoding needs no survey, and the columns are
// judged before dates cut from those columns. With 10 filled lines, 5 overflowing pass (10 > 10 is
// false) and 6 are refused (12 > 10); an empty list passes.
std::optional<std::string> listRefusal(StockListFile& list, const RegionalSettings& settings, int currentYear) {
    const ListEncoding encoding = list.encoding();
    if (encoding == ListEncoding::Utf16LittleEndian || encoding == ListEncoding::Utf16BigEndian)
        return utf16Refusal(encoding);
    const ListSurvey survey = surveyList(list, settings, currentYear, settings.dateOrderFromDesktop);
    if (survey.mostlyOverflowing()) return overflowRefusal(survey);
    // An order given by a setting is the user's own choice and is not questioned; the survey above
    // skipped the dates then.
    if (!settings.dateOrderFromDesktop) return std::nullopt;
    if (const std::optional<DateOrder> other = survey.otherDateOrder())
        return dateOrderRefusal(*other, settings.dateOrder);
    return std::nullopt;
}

std::string openRefusal(const StockListFile& list) {
    std::string text = "KAMUSTOK.TXT Dosyası Açılamadı, İşlem Devam Edemez\r";
    switch (list.openFailure()) {
    case StockListFile::OpenFailure::NoPermission:
        return text + "Bu Kullanıcının Dosyayı Okuma İzni Yok";
    case StockListFile::OpenFailure::HeldForWriting:
        return text +
               "Dosya Başka Bir Programda Yazılmak Üzere Açık; O Program Dosyayı Kapattıktan Sonra Tekrar "
               "Deneyiniz";
    case StockListFile::OpenFailure::NotRegularFile:
        return text + "Bu Ad Bir Dosyanın Değil (Bir Klasör ya da Özel Bir Dosya)";
    case StockListFile::OpenFailure::None:
    case StockListFile::OpenFailure::Other:
        // Without a text of its own, the failure is explained by the system's message for the
        // stored errno.
        break;
    }
    return text + "Sistem Hatası: " + IoError(list.openErrno(), "opening the stock list").what();
}

std::string overflowNotice(std::int64_t count, const std::vector<std::int64_t>& firstLines) {
    std::string text =
        "Barkodu 13 Sütuna Sığmayan " + std::to_string(count) + " Satır Kaydedilmedi\rSatır Numaraları: ";
    for (std::size_t i = 0; i < firstLines.size() && i < kOverflowLinesNamed; ++i) {
        if (i > 0) text += ", ";
        text += std::to_string(firstLines[i]);
    }
    // The remainder is taken from the numbers really printed, not from the limit: a count of 12
    // with 10 line numbers ends in "ve 2 Satır Daha", and a count equal to the numbers printed
    // gets no such ending.
    const std::int64_t named = static_cast<std::int64_t>(std::min(firstLines.size(), kOverflowLinesNamed));
    if (count > named) text += " ve " + std::to_string(count - named) + " Satır Daha";
    return text;
}

} // namespace tesvira
