// Upper case under Turkish rules, the one rule the group chooser's search and
// the command line's --group use.
#include "app/TurkishCase.h"
#include "dbaccess/Cp1254.h"

#ifndef _WIN32
#include <QString>
#endif

#include <gtest/gtest.h>

#include <string>

namespace tesvira {
namespace {

struct CaseMapping {
    const char* name;
    const char* text;
    const char* upper;
};

TEST(TurkishCaseTest, UpperCase) {
    const CaseMapping cases[] = {
        {"dotted i becomes dotted İ", "i", "İ"},
        {"dotless ı becomes I", "ı", "I"},
        {"the other Turkish letters", "çğöşü", "ÇĞÖŞÜ"},
        {"a mixed-case name", "kamu ilaç Işığı", "KAMU İLAÇ IŞIĞI"},
        {"already upper case stays", "İLAÇ IŞIK ÇĞÖŞÜ", "İLAÇ IŞIK ÇĞÖŞÜ"},
        {"ASCII, digits and punctuation", "Abc b12 - x/y", "ABC B12 - X/Y"},
        {"an ASCII i is the Turkish dotted i", "Vitamin", "VİTAMİN"},
        {"sharp s becomes two letters", "straße", "STRASSE"},
        {"characters beyond the repertoire stay", "ωж😀", "ωж😀"},
        {"bytes that are not UTF-8 stay", "a\xFF\xC3", "A\xFF\xC3"},
        {"nothing", "", ""},
    };
    for (const CaseMapping& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(turkishUpper(c.text), c.upper);
    }
}

// The mapping the chooser and --group had while they compared with Qt's upper
// case (dotted i turned to İ first), character by character over everything
// Windows-1254 can hold, and over all of it at once.
TEST(TurkishCaseTest, AgreesWithQtsUpperCaseOverWindows1254) {
#ifdef _WIN32
    GTEST_SKIP() << "compared with Qt, which the Windows build has not: in the Linux build";
#else
    const auto qtUpper = [](const std::string& utf8) {
        QString text = QString::fromStdString(utf8);
        text.replace(QChar(u'i'), QChar(0x0130));
        return text.toUpper().toStdString();
    };
    std::string all;
    for (int byte = 1; byte < 256; ++byte) {
        const std::string utf8 = utf8FromCp1254(std::string(1, static_cast<char>(byte)));
        SCOPED_TRACE("byte " + std::to_string(byte) + ": " + utf8);
        EXPECT_EQ(turkishUpper(utf8), qtUpper(utf8));
        all += utf8;
    }
    EXPECT_EQ(turkishUpper(all), qtUpper(all));
#endif
}

} // namespace
} // namespace tesvira
