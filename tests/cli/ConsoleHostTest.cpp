// The console host in the process itself: what a box or a report becomes on
// standard error, one line each. CommandLineTest checks a run's final box on
// the program's own standard error.
#include "cli/ConsoleHost.h"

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

// Boxes come as UTF-8 bytes, reports in Qt's strings; both reach standard
// error as UTF-8 lines, and without a terminal there is no progress line.
TEST(ConsoleHost, BoxesAndReportsArePrintedAsUtf8Lines) {
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> errors(std::tmpfile(), &std::fclose);
    ASSERT_NE(errors, nullptr);
    {
        ConsoleHost console(errors.get(), false);
        console.reportProgress({.bytesRead = 10, .totalBytes = 100, .lines = 1});
        console.show("Stok Kartı Kaydedilemedi\r\nİLAÇ", "Dikkat");
        console.reportProgress({.bytesRead = 50, .totalBytes = 100, .lines = 5, .added = 2});
        console.report("Bağlanılamadı\nsunucu yok", "Tesvira");
        console.endProgress();
    }
    std::rewind(errors.get());
    std::string text;
    for (int c; (c = std::fgetc(errors.get())) != EOF;) text += static_cast<char>(c);
    EXPECT_EQ(text, "Dikkat: Stok Kartı Kaydedilemedi / İLAÇ\nTesvira: Bağlanılamadı / sunucu yok\n");
}

} // namespace
} // namespace tesvira
