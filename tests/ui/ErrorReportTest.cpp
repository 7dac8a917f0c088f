// The general error report, the application's title, the message boxes' form
// and Qt's Turkish texts. Nothing here is shown on a screen.
#include "QtTestApp.h"

#include "dbaccess/Cp1254.h"
#include "dbaccess/Error.h"
#include "dbaccess/FbClient.h"
#include "support/Sql.h"
#include "support/TempDir.h"
#include "support/TestDatabase.h"
#include "ui/ErrorReport.h"
#include "ui/ScreenMessageBox.h"
#include "ui/TesviraApplication.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QEvent>
#include <QLocale>

#include <gtest/gtest.h>

#include <clocale>
#include <functional>
#include <stdexcept>
#include <string>

namespace tesvira {
namespace {

// Keeps what it is given instead of showing a box, so that a test can compare texts and count
// reports; entry n of texts belongs to entry n of titles.
class RecordingErrorReporter : public ErrorReporter {
public:
    void report(const QString& text, const QString& title) override {
        texts << text;
        titles << title;
    }
    QStringList texts;
    QStringList titles;
};

TEST(ErrorReport, PeriodIsAddedOnlyAfterACharacterThatSortsAfterThePeriod) {
    struct Case {
        const char* message;
        const char* shown;
    };
    // The period is character 46. '/' (47), '5' (53), ';' (59) and the letters lie above it and
    // get one, so "x;" becomes "x;."; '-' (45), ')' (41), '!' (33), the quote (34), the space and
    // the line ends lie below it and get none. Neither does a text that ends in a period, nor an
    // empty one.
    for (const Case& c : {Case{"x", "x."}, Case{"x.", "x."}, Case{"x ", "x "}, Case{"x\n", "x\n"},
                          Case{"x\r\n", "x\r\n"}, Case{"", ""}, Case{"Bağlantı", "Bağlantı."}, Case{"5", "5."},
                          Case{"a/b", "a/b."}, Case{"a-", "a-"}, Case{"a)", "a)"}, Case{"a!", "a!"},
                          Case{"\"x\"", "\"x\""}, Case{"x;", "x;."}}) {
        SCOPED_TRACE(c.message);
        EXPECT_EQ(withClosingPeriod(QString::fromUtf8(c.message)).toStdString(), c.shown);
    }
}

TEST(ErrorReport, ApplicationTitleIsTheExecutableNameUpToItsFirstDotWithLaterLettersLowered) {
    struct Case {
        const char* file;
        const char* title;
    };
    // The folder and everything from the first dot on are dropped: "TESVIRA.EXE" leaves "TESVIRA",
    // shown as "Tesvira" with i for I, not the Turkish ı. The first letter keeps its case, as
    // "teSVira" shows, and a leading dot leaves an empty title.
    for (const Case& c : {Case{"tesvira", "tesvira"}, Case{"TESVIRA.EXE", "Tesvira"}, Case{"Kamu.Stok.bin", "Kamu"},
                          Case{"/opt/Tesvira/bin/teSVira", "tesvira"}, Case{"UI_TESTS", "Ui_tests"},
                          Case{"x", "x"}, Case{".hidden", ""}}) {
        SCOPED_TRACE(c.file);
        EXPECT_EQ(applicationTitleFor(QString::fromUtf8(c.file)).toStdString(), c.title);
    }
}

TEST(ErrorReport, AnEscapingErrorIsReportedDecodedWithItsPeriodAndTheProgramGoesOn) {
    qtApp();
    struct Case {
        const char* name;
        std::function<void()> fail;
        const char* text;
    };
    const Case cases[] = {
        // The system's errors carry Windows-1254 text, with CR LF between lines.
        {"system error", [] { throw DbError(cp1254FromUtf8("Bağlantı kurulamadı\r\n-Dosya yok")); },
         "Bağlantı kurulamadı\n-Dosya yok."},
        {"other exception, UTF-8", [] { throw std::runtime_error("ağ"); }, "ağ."},
        {"ends in a period", [] { throw Error("Bitti."); }, "Bitti."},
        {"not an exception class", [] { throw 42; }, "Bilinmeyen hata."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh reporter for each case, so the list comparisons below also prove that exactly
        // one report was made.
        RecordingErrorReporter reporter;
        EXPECT_FALSE(runReported(reporter, c.fail));
        EXPECT_EQ(reporter.texts, QStringList{QString::fromUtf8(c.text)});
        EXPECT_EQ(reporter.titles, QStringList{applicationTitle()});
    }
    RecordingErrorReporter quiet;
    // A call that returns normally gives true and reports nothing.
    EXPECT_TRUE(runReported(quiet, [] {}));
    EXPECT_TRUE(quiet.texts.isEmpty());
}

// An object whose event handler fails the way a handler of the window can.
class FailingObject : public QObject {
public:
    // Fails on the User event alone, so other events that reach the object still get their usual
    // handling.
    bool event(QEvent* event) override {
        if (event->type() == QEvent::User) throw DbError("Kilit");
        return QObject::event(event);
    }
};

TEST(ErrorReport, TheApplicationCatchesWhatEscapesAnEventAndReportsIt) {
    auto* app = dynamic_cast<TesviraApplication*>(&qtApp());
    if (!app) GTEST_SKIP() << "the test binary's application object is not a TesviraApplication";
    RecordingErrorReporter reporter;
    setErrorReporter(&reporter);
    FailingObject failing;
    QEvent event(QEvent::User);
    // sendEvent goes through the application object's notify, which a direct call of
    // failing.event() would bypass; the failed event counts as not handled.
    EXPECT_FALSE(QCoreApplication::sendEvent(&failing, &event));
    // The reporter is a local of this test, so the pointer to it must be withdrawn before it goes
    // out of scope.
    setErrorReporter(nullptr);
    EXPECT_EQ(reporter.texts, QStringList{"Kilit."});
    EXPECT_EQ(reporter.titles, QStringList{applicationTitle()});
}

TEST(MessageBoxes, ShowTheTextPlainWithLineBreaksAndOnlyAnOkButton) {
    qtApp();
    // A lone CR and a CR LF pair each become one line break, so the pair before "son" must not
    // leave an empty line.
    EXPECT_EQ(messageBoxText(cp1254FromUtf8("Stok Kartı Kaydedilemedi\rsatır\r\nson")),
              "Stok Kartı Kaydedilemedi\nsatır\nson");

    // The tags test the text format: read as rich text they would vanish and the a turn bold, as
    // plain text they are shown as written.
    const auto box = makeModalBox(QMessageBox::NoIcon, QStringLiteral("<b>a</b>\nb"), QStringLiteral("Dikkat"));
    EXPECT_EQ(box->icon(), QMessageBox::NoIcon);
    EXPECT_EQ(box->windowTitle(), "Dikkat");
    EXPECT_EQ(box->text(), "<b>a</b>\nb");
    EXPECT_EQ(box->textFormat(), Qt::PlainText);
    EXPECT_EQ(box->standardButtons(), QMessageBox::Ok);
    EXPECT_EQ(box->windowModality(), Qt::ApplicationModal);
}

// The program's texts are all Turkish, so Qt's must be too, whatever the
// desktop's language: ctest runs this test once more on an English desktop.
TEST(MessageBoxes, QtsOwnTextsAreTurkishWhateverTheDesktopsLanguage) {
    qtApp();
    SCOPED_TRACE("desktop language " + QLocale::system().name().toStdString());
    const auto turkish = installQtTranslation();
    ASSERT_NE(turkish, nullptr) << "qtbase_tr.qm missing (package qt6-translations-l10n)";
    for (const QMessageBox::Icon icon : {QMessageBox::NoIcon, QMessageBox::Critical}) {
        const auto box = makeModalBox(icon, QStringLiteral("x"), QStringLiteral("Tesvira"));
        // The button's text may hold a '&' that marks its shortcut letter; it is taken out before
        // the comparison.
        EXPECT_EQ(box->button(QMessageBox::Ok)->text().remove(QLatin1Char('&')), "Tamam");
    }
}

// Sets the process's character type and message language to Turkish for the
// life of the object, as a Turkish desktop has them, whatever the test run's.
class TurkishSystemMessages {
public:
    // setlocale with a null name only asks for the current locale, and a later call may overwrite
    // the text it returns; both names are therefore copied into strings before the body changes
    // anything.
    TurkishSystemMessages()
        : ctype_(std::setlocale(LC_CTYPE, nullptr)), messages_(std::setlocale(LC_MESSAGES, nullptr)) {
        // If the character type cannot be set, the message language is not tried; either way the
        // destructor puts back both saved names.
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

// The system's texts come in the locale's UTF-8 (so does a failed attach's,
// which names the file), the database's through the WIN1254 connection; the
// report shows each with its own letters.
TEST(ErrorReport, ErrorTextsShowTheirTurkishLettersWhateverTheirSource) {
    qtApp();
    TurkishSystemMessages turkish;
    ASSERT_TRUE(turkish.isSet()) << "locale tr_TR.UTF-8 missing";
    test::TempDir dir;
    const std::string database = dir.file("eczane.fdb");
    test::createDatabase(database);
    // Built after dir and so destroyed before it, which ends its use of the database file before
    // the folder is removed.
    test::Sql sql(database);
    sql.exec(cp1254FromUtf8("CREATE EXCEPTION E_SISE 'Şişe kırık: ğüşıöç İĞÜŞÖÇ'"));
    // Neither subfolder is created, so both openings fail, and the Turkish letters have to survive
    // in the path the message quotes.
    const std::string library = dir.file("Kütüphane Şubesi/libfbclient.so.2");
    const std::string missingDatabase = dir.file("Eczane Şubesi/ECZANE.FDB");

    struct Case {
        const char* name;
        std::function<void()> fail;
        std::string shown;
    };
    const Case cases[] = {
        {"client library that is not there", [&] { FbClient missing(library); },
         library + ": paylaşımlı nesne dosyası açılamıyor: Böyle bir dosya ya da dizin yok"},
        {"database file that is not there",
         [&] { Database(test::client(), {missingDatabase, ""}).connect(); },
         "\"" + missingDatabase + "\""},
        {"exception raised by the database", [&] { sql.exec("EXECUTE BLOCK AS BEGIN EXCEPTION E_SISE; END"); },
         "Şişe kırık: ğüşıöç İĞÜŞÖÇ"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingErrorReporter reporter;
        EXPECT_FALSE(runReported(reporter, c.fail));
        // Checked with ASSERT because the next line reads the first entry, where the expected text
        // may stand among other words of the message.
        ASSERT_EQ(reporter.texts.size(), 1);
        EXPECT_TRUE(reporter.texts[0].contains(QString::fromStdString(c.shown))) << reporter.texts[0].toStdString();
    }
}

} // namespace
} // namespace tesvira
