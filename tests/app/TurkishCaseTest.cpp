// Upper case under Turkish rules, the one rule the group chooser's search and
// the command line's --group use.
#include "app/TurkishCase.h"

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
        {"nothing", "", ""},
    };
    for (const CaseMapping& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(turkishUpper(QString::fromUtf8(c.text)).toStdString(), c.upper);
    }
}

} // namespace
} // namespace tesvira
