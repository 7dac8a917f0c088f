// The general error report's text: its closing period, the program's title,
// and errors of every source shown with their Turkish letters.
#include "app/ErrorReport.h"
#include "app/Utf8Path.h"
#include "dbaccess/Cp1254.h"
#include "dbaccess/Error.h"
#include "dbaccess/FbClient.h"
#include "platform/SystemKind.h"

#include "support/RecordingErrorReporter.h"
#include "support/Sql.h"
#include "support/TempDir.h"
#include "support/TestDatabase.h"

#include <gtest/gtest.h>

#ifdef _WIN32
#include "platform/SystemErrorText.h"

#include <windows.h>
#endif

#include <clocale>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace tesvira {
namespace {

using test::RecordingErrorReporter;

TEST(ErrorReport, PeriodIsAddedOnlyAfterACharacterThatSortsAfterThePeriod) {
    struct Case {
        const char* message;
        const char* shown;
    };
    for (const Case& c :
         {Case{"x", "x."}, Case{"x.", "x."}, Case{"x ", "x "}, Case{"x\n", "x\n"}, Case{"x\r\n", "x\r\n"}, Case{"", ""},
          Case{"Bağlantı", "Bağlantı."}, Case{"5", "5."}, Case{"a/b", "a/b."}, Case{"a-", "a-"}, Case{"a)", "a)"},
          Case{"a!", "a!"}, Case{"\"x\"", "\"x\""}, Case{"x;", "x;."}}) {
        SCOPED_TRACE(c.message);
        EXPECT_EQ(withClosingPeriod(c.message), c.shown);
    }
}

TEST(ErrorReport, ApplicationTitleIsTheExecutableNameUpToItsFirstDotWithLaterLettersLowered) {
    struct Case {
        const char* file;
        const char* title;
    };
    for (const Case& c : {Case{"tesvira", "tesvira"}, Case{"TESVIRA.EXE", "Tesvira"}, Case{"Kamu.Stok.bin", "Kamu"},
                          Case{"/opt/Tesvira/bin/teSVira", "tesvira"}, Case{"UI_TESTS", "Ui_tests"}, Case{"x", "x"},
                          Case{".hidden", ""}}) {
        SCOPED_TRACE(c.file);
        EXPECT_EQ(applicationTitleFor(c.file), c.title);
    }
}

TEST(ErrorReport, AnEscapingErrorIsReportedDecodedWithItsPeriodAndTheProgramGoesOn) {
    struct Case {
        const char* name;
        std::function<void()> fail;
        const char* text;
    };
    const Case cases[] = {
        // The system's errors carry UTF-8 text, with CR LF between lines.
        {"system error", [] { throw DbError("Bağlantı kurulamadı\r\n-Dosya yok"); },
         "Bağlantı kurulamadı\n-Dosya yok."},
        {"other exception, UTF-8", [] { throw std::runtime_error("ağ"); }, "ağ."},
        {"ends in a period", [] { throw Error("Bitti."); }, "Bitti."},
        {"not an exception class", [] { throw 42; }, "Bilinmeyen hata."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingErrorReporter reporter;
        EXPECT_FALSE(runReported(reporter, c.fail));
        EXPECT_EQ(reporter.texts(), std::vector<std::string>{c.text});
        EXPECT_EQ(reporter.titles(), std::vector<std::string>{applicationTitle()});
    }
    RecordingErrorReporter quiet;
    EXPECT_TRUE(runReported(quiet, [] {}));
    EXPECT_TRUE(quiet.texts().empty());
}

#ifndef _WIN32
// Sets the process's character type and message language to Turkish for the
// life of the object, as a Turkish desktop has them, whatever the test run's.
class TurkishSystemMessages {
public:
    TurkishSystemMessages()
        : ctype_(std::setlocale(LC_CTYPE, nullptr)), messages_(std::setlocale(LC_MESSAGES, nullptr)) {
        set_ = std::setlocale(LC_CTYPE, "tr_TR.UTF-8") && std::setlocale(LC_MESSAGES, "tr_TR.UTF-8");
    }
    ~TurkishSystemMessages() {
        std::setlocale(LC_CTYPE, ctype_.c_str());
        std::setlocale(LC_MESSAGES, messages_.c_str());
    }
    TurkishSystemMessages(const TurkishSystemMessages&) = delete;
    TurkishSystemMessages& operator=(const TurkishSystemMessages&) = delete;
    bool isSet() const { return set_; }

private:
    std::string ctype_;
    std::string messages_;
    bool set_ = false;
};

#else
// On Windows: a client library in a folder with Turkish letters, which is not
// there. The report names it with its letters (UTF-8 to the UTF-16 call and
// back), then the system's reason, in the user's language, UTF-8 too.
TEST(ErrorReport, MissingClientLibraryIsShownWithItsTurkishLetters) {
    test::TempDir dir;
    const std::string library = utf8String(dir.path() / std::filesystem::path(u8"Kütüphane Şubesi") / "fbclient.dll");
    RecordingErrorReporter reporter;
    EXPECT_FALSE(runReported(reporter, [&] { FbClient missing(library); }));
    ASSERT_EQ(reporter.texts().size(), 1);
    // The loader says the folder or the module is not there, as its version has it.
    bool named = false;
    for (const int reason : {ERROR_PATH_NOT_FOUND, ERROR_MOD_NOT_FOUND}) {
        SCOPED_TRACE(reason);
        const std::string text = platform::systemErrorText(reason);
        EXPECT_FALSE(text.starts_with("Windows error")) << "no text in the user's language";
        named = named || reporter.texts()[0].starts_with("Firebird İstemci Kütüphanesi " + library + " Yüklenemedi (" +
                                                         text + ")");
    }
    EXPECT_TRUE(named) << reporter.texts()[0];
}
#endif

// The system's texts come in the locale's UTF-8 (so does a failed attach's,
// which names the file), the database's through the WIN1254 connection; the
// report shows each with its own letters. (The client library's text on
// Windows: MissingClientLibraryIsShownWithItsTurkishLetters.)
TEST(ErrorReport, ErrorTextsShowTheirTurkishLettersWhateverTheirSource) {
#ifndef _WIN32
    TurkishSystemMessages turkish;
    ASSERT_TRUE(turkish.isSet()) << "locale tr_TR.UTF-8 missing";
#endif
    test::TempDir dir;
    const std::string database = dir.file("eczane.fdb");
    test::createDatabase(database);
    test::Sql sql(database);
    sql.exec(cp1254FromUtf8("CREATE EXCEPTION E_SISE 'Şişe kırık: ğüşıöç İĞÜŞÖÇ'"));
    const std::string library = dir.file("Kütüphane Şubesi/libfbclient.so.2");
    const std::string missingDatabase = dir.file("Eczane Şubesi/ECZANE.FDB");

    struct Case {
        const char* name;
        std::function<void()> fail;
        std::string shown;
    };
    std::vector<Case> cases = {
        // On Windows the program's own line names the path as given (the
        // client's text, through the tests' bridge, names its Linux path).
        {"database file that is not there",
         [&] {
             Database(test::client(), {missingDatabase, ""}).connect();
         },
         platform::kIsWindows ? missingDatabase : "\"" + missingDatabase + "\""},
        {"exception raised by the database", [&] { sql.exec("EXECUTE BLOCK AS BEGIN EXCEPTION E_SISE; END"); },
         "Şişe kırık: ğüşıöç İĞÜŞÖÇ"},
    };
    if (!platform::kIsWindows) {
        cases.push_back({"client library that is not there", [&] { FbClient missing(library); },
                         library + ": paylaşımlı nesne dosyası açılamıyor: Böyle bir dosya ya da dizin yok"});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingErrorReporter reporter;
        EXPECT_FALSE(runReported(reporter, c.fail));
        ASSERT_EQ(reporter.texts().size(), 1);
        EXPECT_NE(reporter.texts()[0].find(c.shown), std::string::npos) << reporter.texts()[0];
    }
}

} // namespace
} // namespace tesvira
