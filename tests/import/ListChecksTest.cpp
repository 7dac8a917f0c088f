// The checks of a list before the run does any work: dates that read only in
// another order than the desktop's, a list whose barcodes mostly run past
// their columns, a list saved as UTF-16, and why a list could not be opened.
#include "dbaccess/Cp1254.h"
#include "import/ListChecks.h"
#include "import/StockListFile.h"
#include "platform/SystemErrorText.h"

#include "support/StockListWriter.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#ifdef _WIN32
#include <filesystem>
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <optional>
#include <string>
#include <vector>

namespace tesvira {
namespace {

using test::listLine;
using Order = RegionalSettings::DateOrder;

// The year handed to listRefusal in these tests, fixed so that a date without a year, such as
// 25.12, gives the same result whenever the tests run.
constexpr int kYear = 2026;

// Marks the order as taken from the desktop. This is the state in which the dates of a list can
// lead to a refusal.
RegionalSettings desktop(Order order) {
    RegionalSettings settings;
    settings.dateOrder = order;
    settings.dateOrderFromDesktop = true;
    return settings;
}

// Leaves dateOrderFromDesktop at its default, as for an order the user chose in tesvira.ini. Such
// a choice stands even against a list whose dates contradict it.
RegionalSettings setting(Order order) {
    RegionalSettings settings;
    settings.dateOrder = order;
    return settings;
}

// Twelve fixed digits and i make a barcode of exactly 13, so i must be a single digit. With i = 10
// the barcode would run into column 14 and the line would count as overflowing.
std::string product(int i, const std::string& date) {
    return listLine("869100000000" + std::to_string(i), "URUN", "25", "8", date, "10");
}

// A line whose barcode has 14 digits.
std::string overflowing(int i) {
    // Thirteen fixed digits and a one-digit i fill columns 1 to 14. substr(14) drops those same 14
    // columns from a normal line, so the name still starts in column 15 and only the barcode is
    // out of place.
    return "8691000000000" + std::to_string(i) + listLine("", "URUN", "25", "8", "01.02.2008", "10").substr(14);
}

class ListChecksTest : public ::testing::Test {
protected:
    // The refusal of a list of these data lines; the list is read from its
    // first line again afterwards.
    std::optional<std::string> refusalOf(const std::vector<std::string>& lines, const RegionalSettings& settings) {
        // writeList puts header lines before the data lines. The first of them is the one read
        // back below.
        test::writeList(path, lines);
        StockListFile list(7);
        list.setLineLimit(101);
        EXPECT_TRUE(list.open(path));
        // The check reads through the list, and the import must afterwards find it as if just
        // opened. The next two lines hold it to that: the first header line comes again, and the
        // byte count is its 22 characters plus two for the line end, with nothing left over from
        // the check.
        const std::optional<std::string> refusal = listRefusal(list, settings, kYear);
        EXPECT_EQ(list.readLine(), "BARKOD        URUN ADI");
        EXPECT_EQ(list.bytesConsumed(), 24u);
        return refusal;
    }

    // Must stay declared before path, whose initializer calls dir.file(). Members are initialized
    // in the order of their declaration.
    test::TempDir dir;
    std::string path = dir.file("KAMUSTOK.TXT");
};

// Builds the expected message, in which \r separates the lines. The third argument is the
// date_order value that fits the list, not the desktop: a Gün.Ay.Yıl list goes with DMY.
std::string dateRefusal(const char* listOrder, const char* desktopOrder, const char* setting) {
    return std::string("KAMUSTOK.TXT Dosyasındaki Tarihler ") + listOrder +
           " Sırasında Yazılmış Görünüyor, Bu Bilgisayarın Tarih Sırası İse " + desktopOrder +
           "\rTarihler Yanlış Kaydedilmesin Diye Hiçbir Şey Kaydedilmedi\r"
           "tesvira.ini Dosyasının [list] Bölümüne date_order=" +
           setting + " Yazıp Tekrar Deneyiniz";
}

TEST_F(ListChecksTest, DatesThatReadOnlyInAnotherOrderThanTheDesktopsAreRefused) {
    const std::vector<std::string> turkish = {product(1, "01.05.2025"), product(2, "25.05.2025")};
    struct {
        const char* name;
        std::vector<std::string> lines;
        RegionalSettings settings;
        std::string refusal; // "" none
    } const cases[] = {
        {"Turkish list, month-first desktop", turkish, desktop(Order::MonthDayYear),
         dateRefusal("Gün.Ay.Yıl", "Ay.Gün.Yıl", "DMY")},
        {"Turkish list, Turkish desktop", turkish, desktop(Order::DayMonthYear), ""},
        {"Turkish list, month first set in tesvira.ini", turkish, setting(Order::MonthDayYear), ""},
        {"only dates that read either way",
         {product(1, "01.05.2025"), product(2, "02.03.2024")},
         desktop(Order::MonthDayYear),
         ""},
        {"one date reads only in the desktop's order",
         {product(1, "25.05.2025"), product(2, "12.31.2025"), product(3, "26.05.2025")},
         desktop(Order::MonthDayYear),
         ""},
        {"year-first list, Turkish desktop",
         {product(1, "2025.05.25"), product(2, "2025-05-01")},
         desktop(Order::DayMonthYear),
         dateRefusal("Yıl.Ay.Gün", "Gün.Ay.Yıl", "YMD")},
        {"two-group dates, the line ending with them",
         {product(1, "25.12").substr(0, 85)},
         desktop(Order::MonthDayYear),
         dateRefusal("Gün.Ay.Yıl", "Ay.Gün.Yıl", "DMY")},
        {"a date on a line without barcode is not looked at",
         {listLine("", "URUN", "25", "8", "25.05.2025", "10"), product(1, "")},
         desktop(Order::MonthDayYear),
         ""},
        {"dates that read in no order",
         {product(1, "31.02.2025"), product(2, "x"), product(3, "")},
         desktop(Order::MonthDayYear),
         ""},
        {"no data lines", {}, desktop(Order::MonthDayYear), ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // No refusal becomes the empty string here, so one comparison covers both outcomes.
        EXPECT_EQ(refusalOf(c.lines, c.settings).value_or(""), c.refusal);
    }
}

// The limit is more than half of the filled lines: 2 of 4 pass, 3 of 4 are refused. Blank lines
// stay out of the total. In the third case 2 of 3 filled lines are refused, while 2 of all 6 lines
// would have passed.
TEST_F(ListChecksTest, ListWhoseFilledLinesMostlyOverflowIsRefused) {
    // The parameter overflowing hides the function of that name inside this lambda; here it is the
    // number of lines.
    const auto refusal = [](int filled, int overflowing) {
        return "KAMUSTOK.TXT Dosyası Beklenen Sütun Düzeninde Değil: Dolu " + std::to_string(filled) + " Satırın " +
               std::to_string(overflowing) +
               " Tanesinde Barkod 13 Sütuna Sığmıyor (14. Sütun Boş Değil)\r"
               "Hiçbir Şey Kaydedilmedi; Barkod 1-13. Sütunlarda, Ürün Adı 15. Sütundan İtibaren Olmalıdır";
    };
    const std::string noBarcode = listLine("", "ADI VAR, BARKODU YOK", "25", "8", "01.02.2008", "10");
    struct {
        const char* name;
        std::vector<std::string> lines;
        std::string refusal;
    } const cases[] = {
        {"half of them", {overflowing(1), overflowing(2), product(1, "01.02.2008"), product(2, "01.02.2008")}, ""},
        {"more than half", {overflowing(1), overflowing(2), overflowing(3), product(1, "01.02.2008")}, refusal(4, 3)},
        {"blank lines do not count",
         {overflowing(1), "", "   ", "\t", product(1, "01.02.2008"), overflowing(2)},
         refusal(3, 2)},
        {"a line without barcode is a filled one", {overflowing(1), noBarcode, product(1, "01.02.2008")}, ""},
        {"one line, overflowing", {overflowing(1)}, refusal(1, 1)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The dates used here, 01.02.2008, read day-first as well as month-first. The date check
        // therefore has nothing to object to, and a refusal under either settings can only come
        // from the columns.
        EXPECT_EQ(refusalOf(c.lines, RegionalSettings{}).value_or(""), c.refusal);
        // Whatever the date order's source.
        EXPECT_EQ(refusalOf(c.lines, desktop(Order::DayMonthYear)).value_or(""), c.refusal);
    }
}

TEST_F(ListChecksTest, Utf16ListIsRefusedNamingItsEncodingAndHowToSaveIt) {
    // Widens ASCII to UTF-16 by adding a zero byte to each character, before it for big endian and
    // after it for little endian. 'B' becomes 00 42 or 42 00.
    const auto utf16 = [](const std::string& ascii, bool bigEndian, bool byteOrderMark) {
        std::string bytes = byteOrderMark ? (bigEndian ? "\xFE\xFF" : "\xFF\xFE") : "";
        for (const char c : ascii) {
            // The braces build a string of two characters, so the zero byte is kept. A string
            // literal would end at it.
            bytes += bigEndian ? std::string{'\0', c} : std::string{c, '\0'};
        }
        return bytes;
    };
    const std::string text = "BARKOD\r\n---\r\n" + product(1, "01.02.2008") + "\r\n";
    const std::string how =
        " Kodlamasıyla Kaydedilmiş, Bu Kodlamayla Okunamaz\r"
        "Dosyayı ANSI (Windows-1254) ya da UTF-8 Kodlamasıyla Kaydedip Tekrar Deneyiniz "
        "(Not Defteri: Farklı Kaydet, Kodlama); UTF-8 Dosya Aynı Karakterlerle Okunur";
    // Without a byte-order mark the encoding has to be recognized from the bytes themselves, so
    // both byte orders are tried with and without one.
    for (const bool bigEndian : {false, true}) {
        for (const bool byteOrderMark : {false, true}) {
            SCOPED_TRACE(std::string(bigEndian ? "big" : "little") + (byteOrderMark ? " with mark" : " without"));
            {
                // Binary mode matters: in text mode Windows would put a single CR byte before each
                // LF and shift the byte pairs after it. Closing the file writes out what is still
                // buffered before the list opens it.
                std::FILE* out = std::fopen(path.c_str(), "wb");
                const std::string bytes = utf16(text, bigEndian, byteOrderMark);
                ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), out), bytes.size());
                std::fclose(out);
            }
            StockListFile list;
            // Opening succeeds for such a file. The refusal comes from listRefusal, not from
            // openRefusal.
            ASSERT_TRUE(list.open(path));
            EXPECT_EQ(listRefusal(list, desktop(Order::DayMonthYear), kYear).value_or(""),
                      std::string("KAMUSTOK.TXT Dosyası ") +
                          (bigEndian ? "UTF-16 BE (Unicode big endian)" : "UTF-16 LE (Unicode)") + how);
        }
    }
}

#ifdef _WIN32
// Why a list could not be opened, on the second line of the refusal: on
// Windows a list held open for writing (the share rule holds inside one
// process too), a folder, and a list gone meanwhile, with the system's
// reason in English as the journal has it.
TEST_F(ListChecksTest, ListThatCannotBeOpenedSaysWhyOnASecondLine) {
    const std::string first = "KAMUSTOK.TXT Dosyası Açılamadı, İşlem Devam Edemez\r";
    test::writeList(path, {product(1, "01.02.2008")});
    std::filesystem::create_directory(dir.path() / "klasor");
    // The writer itself allows other readers through FILE_SHARE_READ. The list still fails to open
    // because its own open does not accept a file that someone holds for writing. The handle must
    // stay open until the loop is over.
    const HANDLE writer = ::CreateFileW(std::filesystem::path(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                        OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(writer, INVALID_HANDLE_VALUE) << ::GetLastError();
    struct {
        const char* name;
        std::string path;
        std::string reason;
    } const cases[] = {
        {"held for writing", path,
         "Dosya Başka Bir Programda Yazılmak Üzere Açık; O Program Dosyayı Kapattıktan Sonra Tekrar Deneyiniz"},
        {"a folder", dir.file("klasor"), "Bu Ad Bir Dosyanın Değil (Bir Klasör ya da Özel Bir Dosya)"},
        {"gone meanwhile", dir.file("yok"),
         "Sistem Hatası: I/O error 2 opening the stock list (" +
             platform::systemErrorTextInEnglish(ERROR_FILE_NOT_FOUND) + ")"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StockListFile list;
        ASSERT_FALSE(list.open(c.path));
        // openRefusal takes the reason from the list object whose open has just failed, so each
        // case needs its own list.
        EXPECT_EQ(openRefusal(list), first + c.reason);
    }
    ::CloseHandle(writer);
}

TEST_F(ListChecksTest, ListTheUserMayNotReadSaysSo) {
    GTEST_SKIP() << "Wine keeps no access lists of Windows' kind, and the run is root's: no file it may not read";
}
#else
// Why a list could not be opened, on the second line of the refusal.
TEST_F(ListChecksTest, ListThatCannotBeOpenedSaysWhyOnASecondLine) {
    const std::string first = "KAMUSTOK.TXT Dosyası Açılamadı, İşlem Devam Edemez\r";
    test::writeList(path, {product(1, "01.02.2008")});
    ASSERT_EQ(::mkdir(dir.file("klasor").c_str(), 0755), 0);
    // Opening a FIFO for reading normally waits until a writer comes. No writer ever does here, so
    // an open that waited would hang the test.
    ASSERT_EQ(::mkfifo(dir.file("fifo").c_str(), 0644), 0);
    const int writer = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(writer, 0);
    // The exclusive lock plays the program that is writing. flock ties a lock to the open file,
    // not to the process, so the list's separate open meets it even within this process. It is
    // held until writer is closed after the loop.
    ASSERT_EQ(::flock(writer, LOCK_EX | LOCK_NB), 0);
    struct {
        const char* name;
        std::string path;
        std::string reason;
    } const cases[] = {
        {"held for writing", path,
         "Dosya Başka Bir Programda Yazılmak Üzere Açık; O Program Dosyayı Kapattıktan Sonra Tekrar Deneyiniz"},
        {"a folder", dir.file("klasor"), "Bu Ad Bir Dosyanın Değil (Bir Klasör ya da Özel Bir Dosya)"},
        {"a FIFO", dir.file("fifo"), "Bu Ad Bir Dosyanın Değil (Bir Klasör ya da Özel Bir Dosya)"},
        {"gone meanwhile", dir.file("yok"),
         "Sistem Hatası: I/O error 2 opening the stock list (No such file or directory)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StockListFile list;
        ASSERT_FALSE(list.open(c.path));
        EXPECT_EQ(openRefusal(list), first + c.reason);
    }
    ::close(writer);
}

// A normal user who may not read the list: as root, in a child process of
// the unprivileged user nobody, which writes the refusal back.
TEST_F(ListChecksTest, ListTheUserMayNotReadSaysSo) {
    test::writeList(path, {product(1, "01.02.2008")});
    // Only the owner may read the list, while the folder is opened to everyone. The user nobody
    // can then reach the file, and the refusal is about the file itself.
    ASSERT_EQ(::chmod(path.c_str(), 0600), 0);
    ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
    const bool root = ::geteuid() == 0;
    // Without root the child stays the same user, who owns the file, so the owner's permission has
    // to go too. For root the mode bits would not prevent reading, hence the change of user in the
    // child.
    if (!root) {
        ASSERT_EQ(::chmod(path.c_str(), 0000), 0);
    }
    int pipe[2];
    ASSERT_EQ(::pipe(pipe), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child leaves through _exit on each path, so it never returns into the test framework or
    // runs the fixture's destructors on the folder that the parent still uses.
    if (child == 0) {
        ::close(pipe[0]);
        // The group goes first, because after setuid the process no longer has the right to change
        // it.
        if (root && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(3);
        StockListFile list;
        const std::string text = list.open(path) ? std::string("opened") : openRefusal(list);
        ::_exit(::write(pipe[1], text.data(), text.size()) == static_cast<ssize_t>(text.size()) ? 0 : 2);
    }
    ::close(pipe[1]);
    std::string text;
    char buffer[512];
    // Reads until end of file, which comes only when every write end is closed; that is why the
    // parent closed its own above. Reading before waitpid also keeps the child from blocking on a
    // full pipe.
    for (ssize_t got; (got = ::read(pipe[0], buffer, sizeof buffer)) > 0;) text.append(buffer, got);
    ::close(pipe[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    // Exit code 2 means that the child could not write its whole text to the pipe.
    ASSERT_EQ(WEXITSTATUS(status), 0) << "3: could not become the user nobody";
    EXPECT_EQ(text, "KAMUSTOK.TXT Dosyası Açılamadı, İşlem Devam Edemez\rBu Kullanıcının Dosyayı Okuma İzni Yok");
}
#endif

// The count and the listed line numbers are separate arguments. When the count is larger, the rest
// is given as a number: 25 lines with 10 listed end in 15 more. When they match, nothing is added.
TEST(OverflowNoticeTest, SaysHowManyAndNamesTheFirstLines) {
    EXPECT_EQ(overflowNotice(1, {7}), "Barkodu 13 Sütuna Sığmayan 1 Satır Kaydedilmedi\rSatır Numaraları: 7");
    EXPECT_EQ(overflowNotice(3, {3, 5, 12}),
              "Barkodu 13 Sütuna Sığmayan 3 Satır Kaydedilmedi\rSatır Numaraları: 3, 5, 12");
    EXPECT_EQ(overflowNotice(25, {3, 4, 5, 6, 7, 8, 9, 10, 11, 12}),
              "Barkodu 13 Sütuna Sığmayan 25 Satır Kaydedilmedi\r"
              "Satır Numaraları: 3, 4, 5, 6, 7, 8, 9, 10, 11, 12 ve 15 Satır Daha");
}

} // namespace
} // namespace tesvira
