// The run journal on its own: where it goes and what it is called, the CSV
// text of its rows, when rows reach the file, and a journal that cannot be
// created.
#include "dbaccess/Cp1254.h"
#include "import/FieldConversions.h"
#include "import/RunJournal.h"

#include "support/JournalReader.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace tesvira {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

// 5 March 2026, 07:08:09 local time.
std::time_t startOfRun() {
    std::tm local{};
    local.tm_year = 2026 - 1900;
    local.tm_mon = 2;
    local.tm_mday = 5;
    local.tm_hour = 7;
    local.tm_min = 8;
    local.tm_sec = 9;
    local.tm_isdst = -1;
    return std::mktime(&local);
}

std::uintmax_t sizeOf(const std::string& path) { return fs::file_size(path); }

// What the journal's path is joined with: '/', on Windows '\\'.
const std::string kSeparator(1, static_cast<char>(fs::path::preferred_separator));

TEST(RunJournalFile, NewFileInRaporlarBesideTheListNamedAfterTheStartAndNumberedWhenTaken) {
    TempDir dir;
    const std::string list = dir.file("KAMUSTOK.TXT");
    const std::string folder = dir.file("Raporlar");
    const std::string expected[] = {folder + kSeparator + "KAMUSTOK-20260305-070809.csv",
                                    folder + kSeparator + "KAMUSTOK-20260305-070809-2.csv",
                                    folder + kSeparator + "KAMUSTOK-20260305-070809-3.csv"};
    RunJournal journals[3];
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(journals[i].create(list, startOfRun())) << journals[i].failure()->what();
        EXPECT_EQ(journals[i].path(), expected[i]);
        EXPECT_TRUE(journals[i].created());
    }
    for (RunJournal& journal : journals) journal.close();
    std::vector<std::string> all(std::begin(expected), std::end(expected));
    std::sort(all.begin(), all.end());
    EXPECT_EQ(test::journalsIn(folder), all);

    // Each starts with the byte-order mark and the header row alone.
    const test::JournalFile read = test::readJournal(expected[2]);
    EXPECT_TRUE(read.byteOrderMark);
    EXPECT_TRUE(read.rowsEndWithCrLf);
    EXPECT_EQ(read.rows, (std::vector<std::vector<std::string>>{
                             {"satır", "barkod", "ürün adı", "sonuç", "stok kodu", "fiyat tarihi", "fiyat", "mesaj"}}));
}

TEST(RunJournalFile, ListGivenByABareFileNameGetsItsJournalInTheCurrentFolder) {
    TempDir dir;
    const fs::path before = fs::current_path();
    fs::current_path(dir.path());
    RunJournal journal;
    const bool created = journal.create("KAMUSTOK.TXT", startOfRun());
    fs::current_path(before);
    ASSERT_TRUE(created);
    EXPECT_EQ(journal.path(), "Raporlar" + kSeparator + "KAMUSTOK-20260305-070809.csv");
    EXPECT_TRUE(fs::exists(dir.path() / "Raporlar" / "KAMUSTOK-20260305-070809.csv"));
}

// Rows that wrote to the database reach the file at once, with the buffered
// ones before them; known and blank lines may wait.
TEST(RunJournalFile, RowsThatWroteToTheDatabaseReachTheFileAtOnce) {
    TempDir dir;
    RunJournal journal;
    ASSERT_TRUE(journal.create(dir.file("KAMUSTOK.TXT"), startOfRun()));
    const std::string path = journal.path();
    const std::uintmax_t headerOnly = sizeOf(path);

    journal.write({3, "8690000000001", "VAR", LineOutcome::Known, {}, {}, {}, {}});
    journal.write({4, "", "", LineOutcome::NoBarcode, {}, {}, {}, {}});
    EXPECT_EQ(sizeOf(path), headerOnly) << "known and blank lines were written one by one";

    for (const LineOutcome wrote : {LineOutcome::Added, LineOutcome::AddedWithoutPrice, LineOutcome::PriceFailed,
                                    LineOutcome::CardFailed, LineOutcome::Stopped}) {
        const std::uintmax_t before = sizeOf(path);
        journal.write({5, "8691000000001", "YENİ", wrote, {}, {}, {}, {}});
        EXPECT_GT(sizeOf(path), before) << RunJournal::outcomeWord(wrote);
    }
    EXPECT_EQ(test::readJournal(path).rows.size(), 1u + 2u + 5u);
}

struct RowCase {
    const char* what;
    JournalRow row;
    const char* text; // UTF-8, CR LF included
};

class RunJournalRowTest : public ::testing::TestWithParam<RowCase> {};

TEST_P(RunJournalRowTest, RowText) {
    std::string text;
    RunJournal::appendRow(text, GetParam().row);
    EXPECT_EQ(text, GetParam().text);
}

const RowCase kRowCases[] = {
    {"added",
     {3, "8691111111111", cp1254FromUtf8("ŞURUP İÇİN ÖLÇEK ğüşıöç"), LineOutcome::Added, 501,
      double(oleDayCount(2008, 2, 1)), 12.5, ""},
     "3;8691111111111;ŞURUP İÇİN ÖLÇEK ğüşıöç;EKLENDİ;501;01.02.2008;12,5;\r\n"},
    {"without price",
     {4, "8691", "KREM", LineOutcome::AddedWithoutPrice, 502, {}, {}, ""},
     "4;8691;KREM;FİYATSIZ EKLENDİ;502;;;\r\n"},
    {"price refused",
     {5, "8692", "X", LineOutcome::PriceFailed, 503, double(oleDayCount(2024, 2, 29)), 5000000.0,
      "violation of CHECK constraint \"CK_STOKFIYAT_FIYAT\" on table \"STOKFIYAT\""},
     "5;8692;X;FİYAT KAYDEDİLEMEDİ;503;29.02.2024;5000000;"
     "\"violation of CHECK constraint \"\"CK_STOKFIYAT_FIYAT\"\" on table \"\"STOKFIYAT\"\"\"\r\n"},
    {"card refused, two-line message",
     {6, "8693", "Y", LineOutcome::CardFailed, {}, {}, {}, "exception 1\r\nŞişe kırık"},
     "6;8693;Y;KART KAYDEDİLEMEDİ;;;;\"exception 1\r\nŞişe kırık\"\r\n"},
    {"known, name with the separator and quotes",
     {7, "8690000000100", cp1254FromUtf8("A;B \"C\""), LineOutcome::Known, {}, {}, {}, ""},
     "7;8690000000100;\"A;B \"\"C\"\"\";MEVCUT;;;;\r\n"},
    {"blank barcode", {8, "", "", LineOutcome::NoBarcode, {}, {}, {}, ""}, "8;;;BARKOD YOK;;;;\r\n"},
    {"stopped",
     {9, "", "", LineOutcome::Stopped, {}, {}, {}, "Durdurma isteği (SIGTERM)"},
     "9;;;DURDU;;;;Durdurma isteği (SIGTERM)\r\n"},
    // Prices: the shortest decimal that reads back as the value sent, never
    // in exponent form; dates from the first day a price can carry to the
    // last.
    {"fractions", {10, "1", "", LineOutcome::Added, 1, 1.0, 1234.56, ""}, "10;1;;EKLENDİ;1;31.12.1899;1234,56;\r\n"},
    {"tiny price",
     {11, "1", "", LineOutcome::Added, 1, double(oleDayCount(2000, 2, 29)), 0.001, ""},
     "11;1;;EKLENDİ;1;29.02.2000;0,001;\r\n"},
    {"large price",
     {12, "1", "", LineOutcome::Added, 1, double(oleDayCount(9999, 12, 31)), 9999999999.0, ""},
     "12;1;;EKLENDİ;1;31.12.9999;9999999999;\r\n"},
    // A text cell that a spreadsheet would run as a formula starts with an
    // apostrophe, inside the quotes when it is quoted; numbers stay as they
    // are, signs included.
    {"formula-like barcode, name and message",
     {13, "=1+2", cp1254FromUtf8("+ŞURUP"), LineOutcome::CardFailed, {}, {}, {}, "-803 unique key"},
     "13;'=1+2;'+ŞURUP;KART KAYDEDİLEMEDİ;;;;'-803 unique key\r\n"},
    {"name starting with @, message with a tab",
     {14, "8694", "@SUM(A1:A9)", LineOutcome::PriceFailed, 504, double(oleDayCount(2008, 2, 1)), 3.0, "\thata"},
     "14;8694;'@SUM(A1:A9);FİYAT KAYDEDİLEMEDİ;504;01.02.2008;3;'\thata\r\n"},
    {"formula-like and quoted",
     {15, "-5", "=HYPERLINK(\"x\";\"y\")", LineOutcome::Stopped, {}, {}, {}, "\r\nDurdu"},
     "15;'-5;\"'=HYPERLINK(\"\"x\"\";\"\"y\"\")\";DURDU;;;;\"'\r\nDurdu\"\r\n"},
    {"negative numbers stay numbers",
     {16, "A-1", "B=C", LineOutcome::Added, -7, 1.0, -1.5, "x+y"},
     "16;A-1;B=C;EKLENDİ;-7;31.12.1899;-1,5;x+y\r\n"},
};

INSTANTIATE_TEST_SUITE_P(Rows, RunJournalRowTest, ::testing::ValuesIn(kRowCases), [](const auto& info) {
    std::string name;
    for (const char c : std::string(info.param.what)) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    return name;
});

// Where the folder should be there is a file: no journal, the reason kept,
// rows dropped, nothing raised.
TEST(RunJournalFile, JournalThatCannotBeCreatedKeepsTheReasonAndDropsRows) {
    TempDir dir;
    std::ofstream(dir.file("Raporlar")) << "not a folder";
    RunJournal journal;
    EXPECT_FALSE(journal.create(dir.file("KAMUSTOK.TXT"), startOfRun()));
    EXPECT_FALSE(journal.created());
    ASSERT_TRUE(journal.failure().has_value());
    EXPECT_FALSE(std::string(journal.failure()->what()).empty());
    EXPECT_EQ(journal.path(), dir.file("Raporlar") + kSeparator + "KAMUSTOK-20260305-070809.csv");
    EXPECT_NO_THROW(journal.write({3, "8691", "A", LineOutcome::Added, 1, {}, {}, ""}));
    EXPECT_NO_THROW(journal.close());
}

} // namespace
} // namespace tesvira
