// The console host in the process itself: what a box or a report becomes on
// standard error, one line each. CommandLineTest checks a run's final box on
// the program's own standard error.
#include "cli/ConsoleHost.h"
#include "dbaccess/Cp1254.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

namespace tesvira {
namespace {

TEST(ConsoleHost, BoxLineIsTitleAndTextOnOneLine) {
    struct {
        const char* title;
        std::string text;
        std::string line;
    } const cases[] = {
        {"Bilgi", "Güncelleme İşlemi Tamamlandı\rEklenen Ürün Adedi : 4",
         "Bilgi: Güncelleme İşlemi Tamamlandı / Eklenen Ürün Adedi : 4"},
        {"Dikkat", "bir\r\niki\nüç", "Dikkat: bir / iki / üç"},
        {"Dikkat", "CR LF is one break\r\n\r\nand two are two", "Dikkat: CR LF is one break /  / and two are two"},
        {"Hata", "LF CR\n\rtwo breaks", "Hata: LF CR /  / two breaks"},
        {"Hata", "ends with a break\r\n", "Hata: ends with a break / "},
        {"Hata", "", "Hata: "},
        {"", "tek satır", ": tek satır"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ConsoleHost::boxLine(c.title, c.text), c.line) << c.text;
    }
}

// Boxes come in Windows-1254, reports in Qt's strings; both reach standard
// error as UTF-8 lines, and without a terminal there is no progress line.
TEST(ConsoleHost, BoxesAndReportsArePrintedAsUtf8Lines) {
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> errors(std::tmpfile(), &std::fclose);
    ASSERT_NE(errors, nullptr);
    {
        ConsoleHost console(errors.get(), false);
        console.reportProgress(10, 100);
        console.show(cp1254FromUtf8("Stok Kartı Kaydedilemedi\r\nİLAÇ"), cp1254FromUtf8("Dikkat"));
        console.reportProgress(50, 100);
        console.report(QStringLiteral("Bağlanılamadı\nsunucu yok"), QStringLiteral("Tesvira"));
        console.endProgress();
    }
    std::rewind(errors.get());
    std::string text;
    for (int c; (c = std::fgetc(errors.get())) != EOF;) text += static_cast<char>(c);
    EXPECT_EQ(text, "Dikkat: Stok Kartı Kaydedilemedi / İLAÇ\nTesvira: Bağlanılamadı / sunucu yok\n");
}

} // namespace
} // namespace tesvira
