// The window program's boxes: the application catching what escapes an event
// and reporting it, the message boxes' form and Qt's Turkish texts. Nothing
// here is shown on a screen.
#include "app/ErrorReport.h"
#include "dbaccess/Cp1254.h"
#include "dbaccess/Error.h"
#include "ui/ScreenMessageBox.h"
#include "ui/TesviraApplication.h"

#include "QtTestApp.h"
#include "support/RecordingErrorReporter.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QEvent>
#include <QLocale>

#include <gtest/gtest.h>

namespace tesvira {
namespace {

using test::RecordingErrorReporter;

// An object whose event handler fails the way a handler of the window can.
class FailingObject : public QObject {
public:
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
    EXPECT_FALSE(QCoreApplication::sendEvent(&failing, &event));
    setErrorReporter(nullptr);
    EXPECT_EQ(reporter.texts(), std::vector<std::string>{"Kilit."});
    EXPECT_EQ(reporter.titles(), std::vector<std::string>{applicationTitle()});
}

TEST(MessageBoxes, ShowTheTextPlainWithLineBreaksAndOnlyAnOkButton) {
    qtApp();
    EXPECT_EQ(withLineBreaks("Stok Kartı Kaydedilemedi\rsatır\r\nson"), "Stok Kartı Kaydedilemedi\nsatır\nson");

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
        EXPECT_EQ(box->button(QMessageBox::Ok)->text().remove(QLatin1Char('&')), "Tamam");
    }
}

} // namespace
} // namespace tesvira
