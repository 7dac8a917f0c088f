// The Qt main window as its presenter's view, end to end on the embedded
// engine and the loopback server: its layout, the status row, the chooser's
// keys in a run, input swallowed and painting while the database works, the
// stop question's box and the password dialog under a stop signal. The
// decisions themselves are the presenter's tests
// (tests/presenter/MainPresenterTest.cpp). Message boxes and the error report
// are recorded, never shown.
#include "app/ErrorReport.h"
#include "app/LoginRefusal.h"
#include "dbaccess/Cp1254.h"
#include "dbaccess/Error.h"
#include "import/StopRequest.h"
#include "ui/GroupChooser.h"
#include "ui/MainWindow.h"
#include "ui/PasswordDialog.h"
#include "ui/QtRecordingErrorReporter.h"

#include "QtTestApp.h"
#include "support/LoopbackServer.h"
#include "support/RecordingMessageBox.h"
#include "support/Sql.h"
#include "support/StockListWriter.h"
#include "support/TempDir.h"
#include "support/TestDatabase.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>

namespace tesvira {
namespace {

using test::listLine;
using test::Sql;
using test::TempDir;
using Rows = std::vector<std::vector<std::string>>;

using test::QtRecordingErrorReporter;

// Groups in name order: KOZMETİK (30), MAMA (10), İLAÇ (20); İ sorts after
// the ASCII letters in Windows-1254.
void addGroups(Sql& sql) {
    sql.exec("INSERT INTO STOKGRUP (KAYNO, ADI) VALUES (10, 'MAMA')");
    sql.exec("INSERT INTO STOKGRUP (KAYNO, ADI) VALUES (20, '" + cp1254FromUtf8("İLAÇ") + "')");
    sql.exec("INSERT INTO STOKGRUP (KAYNO, ADI) VALUES (30, '" + cp1254FromUtf8("KOZMETİK") + "')");
}

const std::string kNew1 = "8691000000001";
const std::string kNew2 = "8691000000002";

class MainWindowTest : public ::testing::Test {
protected:
    MainWindowTest() {
        qtApp();
        setErrorReporter(&errors);
    }
    ~MainWindowTest() override {
        mainWindow.reset();
        setErrorReporter(nullptr);
        setLoginRefusalHint({});
        clearStopRequest();
    }

    void createPharmacy(bool withGroups = true) {
        test::createDatabase(dbPath);
        Sql setup(dbPath);
        if (withGroups) addGroups(setup);
        setup.exec("SET GENERATOR SKOD TO 500");
    }
    void writeList(const std::vector<std::string>& lines) { test::writeList(listPath, lines); }
    void writeTwoNewProducts() {
        writeList({listLine(kNew1, "KREM", "25", "8", "01.02.2024", "10"),
                   listLine(kNew2, "SURUP", "25", "8", "01.02.2024", "20")});
    }
    // The price of the first product breaks the price table's check, so its
    // message comes up in the middle of the run.
    void writeTwoNewProductsFirstPriceRefused() {
        writeList({listLine(kNew1, "KREM", "25", "8", "01.02.2024", "2000000"),
                   listLine(kNew2, "SURUP", "25", "8", "01.02.2024", "20")});
    }

    // What the program does at start: the window shows, then its start-up.
    MainWindow& startUp(const std::string& path, const std::string& password = "") {
        showWindow(path, password);
        mainWindow->startUp();
        return *mainWindow;
    }
    MainWindow& showWindow(const std::string& path, const std::string& password = "") {
        mainWindow = std::make_unique<MainWindow>(test::client(), ConnectionSettings{path, password},
                                                  dir.path().string(), &messages);
        mainWindow->show();
        mainWindow->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(mainWindow.get()));
        return *mainWindow;
    }

    // The window's controls, found by their object names.
    template <typename Control>
    Control* control(const char* name) const {
        auto* found = mainWindow ? mainWindow->findChild<Control*>(QLatin1String(name)) : nullptr;
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    QLabel* noticeLabel() const { return control<QLabel>("noticeLabel"); }
    QLabel* groupLabel() const { return control<QLabel>("groupLabel"); }
    GroupChooser* chooser() const { return control<GroupChooser>("groupChooser"); }
    QLabel* statusLabel() const { return control<QLabel>("statusLabel"); }
    QLabel* countsLabel() const { return control<QLabel>("countsLabel"); }
    QProgressBar* progressBar() const { return control<QProgressBar>("progressBar"); }
    QPushButton* updateButton() const { return control<QPushButton>("updateButton"); }

    // Keys go where the keyboard would send them: the open list or the
    // control with the focus.
    static void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(static_cast<QWidget*>(nullptr), key, modifiers);
    }
    void clickButton() { QTest::mouseClick(updateButton(), Qt::LeftButton); }

    // The status row shows `whole` readable whole: its lines, joined, are
    // the text; each fits the row's width, the first beside the counts when
    // they show; and all of them fit the row's height.
    void expectStatusReadableWhole(const QString& whole) const {
        const QString text = statusLabel()->text();
        const QStringList lines = text.split(QLatin1Char('\n'));
        EXPECT_EQ(lines.join(QLatin1Char(' ')), whole);
        const QFontMetrics metrics(statusLabel()->font());
        EXPECT_LE(lines.size() * metrics.lineSpacing(), statusLabel()->height()) << text.toStdString();
        int counts = 0;
        if (countsLabel()->isVisible() && !countsLabel()->text().isEmpty()) {
            counts = QFontMetrics(countsLabel()->font()).horizontalAdvance(countsLabel()->text()) + 8;
            // On the first line's height.
            EXPECT_EQ(countsLabel()->alignment() & Qt::AlignVertical_Mask,
                      lines.size() > 1 ? Qt::AlignTop : Qt::AlignVCenter);
        }
        for (int i = 0; i < lines.size(); ++i) {
            EXPECT_LE(metrics.horizontalAdvance(lines[i]) + (i == 0 ? counts : 0), statusLabel()->width())
                << lines[i].toStdString();
        }
    }

    std::vector<std::pair<std::string, std::string>> shown() const {
        std::vector<std::pair<std::string, std::string>> result;
        for (const auto& m : messages.messages) result.emplace_back(m.text, m.title);
        return result;
    }
    Rows cards(Sql& sql) { return sql.rows("SELECT BARKOD1, STOKGRUP FROM STOK ORDER BY BARKOD1"); }

    TempDir dir;
    std::string dbPath = dir.file("eczane.fdb");
    std::string listPath = dir.file("KAMUSTOK.TXT");
    test::RecordingMessageBox messages;
    QtRecordingErrorReporter errors;
    std::unique_ptr<MainWindow> mainWindow;
};

const std::pair<std::string, std::string> kNoGroup{"Ürün Grubu Seçilmemiş", "Hata"};

TEST_F(MainWindowTest, WindowLayoutNamesAndTexts) {
    createPharmacy();
    MainWindow& window = startUp(dbPath);

    EXPECT_EQ(window.objectName(), "mainWindow");
    EXPECT_EQ(window.windowTitle(), "Tesvira");
    EXPECT_EQ(window.size(), QSize(441, 285));
    EXPECT_EQ(window.minimumSize(), window.maximumSize());
    const Qt::WindowFlags flags = window.windowFlags();
    EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
    EXPECT_FALSE(flags & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_LE((window.frameGeometry().center() - screen.center()).manhattanLength(), 1);

    struct Control {
        const char* name;
        QRect geometry;
        qreal points;
    };
    for (const Control& c :
         {Control{"noticeLabel", {8, 8, 416, 112}, 10}, Control{"groupLabel", {8, 144, 256, 13}, 8},
          Control{"groupChooser", {8, 168, 257, 21}, 8}, Control{"statusLabel", {8, 194, 425, 26}, 8},
          Control{"updateButton", {8, 232, 425, 41}, 10}}) {
        SCOPED_TRACE(c.name);
        auto* widget = window.findChild<QWidget*>(QLatin1String(c.name));
        ASSERT_NE(widget, nullptr);
        EXPECT_EQ(widget->geometry(), c.geometry);
        EXPECT_TRUE(widget->font().bold());
        // A wide font may be narrowed or made smaller to fit, never larger.
        EXPECT_LE(widget->font().pointSizeF(), c.points);
        EXPECT_GE(widget->font().pointSizeF(), c.points - 2);
    }

    const std::string explanation =
        "Bu Program, Sisteminizdeki Kovrant Eczane \r\n"
        "Otomasyonu Programınızın, Kamu Ödeme Gruplarındaki\r\n"
        "Stok Kartlarını Düzenlemek İçin Hazırlanmıştır. Kamu Ödeme \r\n"
        "Grubunda Olması Gerekirken Tanımlanmamış Olan Stok \r\n"
        "Kartlarını Otomatik Olarak Kaydederek, Kamu Ödeme \r\n"
        "Gruplarınızın Daha Sağlıklı Olmasını Sağlar. Programdaki \r\n"
        "Tüm Kullanıcılar Çıkarıldıktan Sonra Çalıştırılmalıdır.";
    EXPECT_EQ(noticeLabel()->text().toStdString(), explanation);
    EXPECT_EQ(noticeLabel()->palette().color(QPalette::WindowText), QColor(255, 0, 0));
    EXPECT_EQ(groupLabel()->text(), "Olmayan Ürünlerin Kaydedileceği Ürün Grubu");
    EXPECT_EQ(updateButton()->text(), "Güncelle");
    EXPECT_EQ(statusLabel()->text(), "");
    EXPECT_FALSE(progressBar()->isVisible());

    // Every line of the fixed texts is readable whole in its label.
    for (QLabel* label : {noticeLabel(), groupLabel()}) {
        SCOPED_TRACE(label->objectName().toStdString());
        const QFontMetrics metrics(label->font());
        for (const QString& line : label->text().split(QStringLiteral("\r\n"))) {
            EXPECT_LE(metrics.horizontalAdvance(line.trimmed()), label->width()) << line.toStdString();
        }
    }

    // Tab order: the chooser has the focus first, then the button, then round.
    EXPECT_EQ(QApplication::focusWidget(), chooser());
    press(Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), updateButton());
    press(Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), chooser());
}

TEST_F(MainWindowTest, StartUpShowsTheFirstGroupByNameAndAClickImportsIntoIt) {
    createPharmacy();
    writeTwoNewProducts();
    MainWindow& window = startUp(dbPath);
    EXPECT_TRUE(errors.reports.empty());
    EXPECT_EQ(chooser()->text(), "KOZMETİK");
    EXPECT_EQ(chooser()->value(), 30);

    clickButton();
    EXPECT_EQ(shown(), (std::vector<std::pair<std::string, std::string>>{
                           {"Güncelleme İşlemi Tamamlandı\rEklenen Ürün Adedi : 2", "Bilgi"}}));
    EXPECT_EQ(statusLabel()->text(), "İşlem Tamamlandı");
    EXPECT_FALSE(window.isVisible()); // the run closed the window, which ends the program
    EXPECT_FALSE(window.isRunning());
    EXPECT_TRUE(errors.reports.empty());

    mainWindow.reset();
    Sql other(dbPath);
    EXPECT_EQ(cards(other), (Rows{{kNew1, "30"}, {kNew2, "30"}}));
    EXPECT_EQ(other.count("SELECT COUNT(*) FROM STOKFIYAT"), 2);
}

// A list that arrived as "Kamustok.txt" is read, and the status line names
// it after its text while the run goes on and at its end, the status and the
// name whole beside the run's counts.
TEST_F(MainWindowTest, ListOfAnotherCaseIsReadAndNamedInTheStatusLine) {
    createPharmacy();
    test::writeList(dir.file("Kamustok.txt"), {listLine(kNew1, "KREM", "25", "8", "01.02.2024", "2000000"),
                                               listLine(kNew2, "SURUP", "25", "8", "01.02.2024", "20")});
    MainWindow& window = startUp(dbPath);
    int boxes = 0;
    messages.whileShown = [&] {
        expectStatusReadableWhole(++boxes == 1 ? "İşlem Yapılıyor, Lütfen Bekleyiniz (Liste: Kamustok.txt)"
                                               : "İşlem Tamamlandı (Liste: Kamustok.txt)");
    };
    clickButton();
    ASSERT_EQ(shown().size(), 2u);
    EXPECT_EQ(shown()[1],
              (std::pair<std::string, std::string>{"Güncelleme İşlemi Tamamlandı\rEklenen Ürün Adedi : 2", "Bilgi"}));
    EXPECT_FALSE(window.isVisible());
}

// Every text the status row can show is readable whole, alone, beside the
// largest counts of a run, and with the list's name after it (at any scale:
// the suite runs this case again at twice the size, QT_SCALE_FACTOR=2).
TEST_F(MainWindowTest, EveryStatusTextIsReadableWholeInItsRow) {
    createPharmacy();
    MainWindow& window = startUp(dbPath);
    const char* const statuses[] = {
        "Veritabanına Bağlanılıyor...",
        "Sunucu Yanıt Vermiyor, Bekleniyor...",
        "İşlem Yarıda Kaldı",
        "Bağlantı Kuruldu: Ürün Grubunu Kontrol Edip Güncelle'ye Tekrar Basınız",
        "İşlem Yapılıyor, Lütfen Bekleyiniz",
        "İşlem Tamamlandı",
    };
    // The list's name stays once named, as in a run.
    for (const char* note : {"", "Kamustok.txt"}) {
        if (*note) window.presenter().readingListNamed(note);
        for (const bool withCounts : {false, true}) {
            countsLabel()->setVisible(withCounts);
            window.presenter().reportProgress(RunProgress{1, 2, 9'999'999, 9'999'999, false});
            for (const char* status : statuses) {
                SCOPED_TRACE(std::string(status) + (withCounts ? ", counts" : "") + (*note ? ", list named" : ""));
                window.setStatus(status);
                expectStatusReadableWhole(*note ? QString::fromUtf8(status) + " (Liste: " + note + ")"
                                                : QString::fromUtf8(status));
            }
        }
    }
}

// Both ways to a chooser without a group make the button refuse, and nothing
// is written.
struct NoGroupCase {
    const char* name;
    bool groupsInTable;
    bool pressDelete;
};

void PrintTo(const NoGroupCase& c, std::ostream* out) { *out << c.name; }

class MainWindowNoGroupTest : public MainWindowTest, public ::testing::WithParamInterface<NoGroupCase> {};

TEST_P(MainWindowNoGroupTest, ButtonRefusesWithoutAChosenGroup) {
    createPharmacy(GetParam().groupsInTable);
    writeTwoNewProducts();
    MainWindow& window = startUp(dbPath);
    if (GetParam().pressDelete) press(Qt::Key_Delete);

    EXPECT_EQ(chooser()->value(), std::nullopt);
    EXPECT_EQ(chooser()->text(), "");
    clickButton();
    EXPECT_EQ(shown(), (std::vector{kNoGroup}));
    EXPECT_TRUE(window.isVisible());
    EXPECT_TRUE(errors.reports.empty());
    Sql other(dbPath);
    EXPECT_EQ(other.count("SELECT COUNT(*) FROM STOK"), 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, MainWindowNoGroupTest, ::testing::Values(NoGroupCase{"DeleteInTheChooser", true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(MainWindowTest, EscapeAfterMovingThroughTheListKeepsTheGroupOfNewCards) {
    createPharmacy();
    writeTwoNewProducts();
    startUp(dbPath);
    press(Qt::Key_Right);
    ASSERT_TRUE(chooser()->isListOpen());
    press(Qt::Key_Down);
    press(Qt::Key_Down);
    press(Qt::Key_Escape);
    EXPECT_FALSE(chooser()->isListOpen());
    EXPECT_EQ(chooser()->text(), "KOZMETİK");

    clickButton();
    EXPECT_EQ(shown().back().second, "Bilgi");
    mainWindow.reset();
    Sql other(dbPath);
    EXPECT_EQ(cards(other), (Rows{{kNew1, "30"}, {kNew2, "30"}}));
}

TEST_F(MainWindowTest, CtrlRAfterAFailedStartUpConnectsAndARunCanStart) {
    writeTwoNewProducts();
    MainWindow& window = startUp(dbPath); // nothing there yet
    ASSERT_EQ(errors.reports.size(), 1u);
    ASSERT_FALSE(window.session().isConnected());

    createPharmacy();
    press(Qt::Key_R, Qt::ControlModifier);
    EXPECT_EQ(errors.reports.size(), 1u);
    EXPECT_TRUE(window.session().isConnected());
    ASSERT_TRUE(chooser()->isListOpen());
    auto* list = chooser()->findChild<QListWidget*>();
    ASSERT_NE(list, nullptr);
    QStringList names;
    for (int row = 0; row < list->count(); ++row) names << list->item(row)->text();
    EXPECT_EQ(names, (QStringList{"KOZMETİK", "MAMA", "İLAÇ"}));

    press(Qt::Key_Down);
    press(Qt::Key_Return);
    EXPECT_EQ(chooser()->value(), 10);
    clickButton();
    EXPECT_EQ(shown().back().second, "Bilgi");
    mainWindow.reset();
    Sql other(dbPath);
    EXPECT_EQ(cards(other), (Rows{{kNew1, "10"}, {kNew2, "10"}}));
}

TEST_F(MainWindowTest, ReloadThatCannotConnectPassesItsErrorOn) {
    startUp(dir.file("absent.fdb"));
    ASSERT_EQ(errors.reports.size(), 1u);
    // What Ctrl+R runs; the application's event handling reports what leaves it.
    EXPECT_THROW(chooser()->reload(), DbError);
    EXPECT_FALSE(mainWindow->session().isConnected());
    EXPECT_EQ(chooser()->value(), std::nullopt);
}

TEST_F(MainWindowTest, DuringARunTheWindowShowsProgressAndTakesNoInput) {
    createPharmacy();
    writeTwoNewProductsFirstPriceRefused();
    MainWindow& window = startUp(dbPath);
    bool probed = false;
    int progressAtEnd = -1;
    QString countsAtEnd;
    messages.whileShown = [&] {
        if (probed) {
            // Under the final message.
            progressAtEnd = progressBar()->value();
            countsAtEnd = countsLabel()->text();
            return;
        }
        probed = true;
        EXPECT_TRUE(window.isRunning());
        EXPECT_EQ(statusLabel()->text(), "İşlem Yapılıyor, Lütfen Bekleyiniz");
        EXPECT_TRUE(progressBar()->isVisible());
        EXPECT_GT(progressBar()->value(), 0);
        // The counts so far, right in the status line's row; the button
        // takes no press while the run goes on.
        EXPECT_TRUE(countsLabel()->isVisible());
        EXPECT_EQ(countsLabel()->text(), "1 Satır, 0 Kart");
        EXPECT_EQ(countsLabel()->geometry(), statusLabel()->geometry());
        EXPECT_TRUE(countsLabel()->alignment() & Qt::AlignRight);
        EXPECT_FALSE(updateButton()->isEnabled());
        // Keys and clicks meant for the window are swallowed.
        chooser()->setFocus();
        QTest::keyClick(chooser(), Qt::Key_Delete);
        QTest::mouseClick(updateButton(), Qt::LeftButton);
        EXPECT_TRUE(window.isVisible());
        // A window of its own over it, as the real message box is, still
        // takes its clicks.
        QPushButton ok(QStringLiteral("Tamam"), &window);
        ok.setWindowFlags(Qt::Dialog);
        bool pressed = false;
        QObject::connect(&ok, &QPushButton::clicked, [&pressed] { pressed = true; });
        ok.show();
        QTest::mouseClick(&ok, Qt::LeftButton);
        EXPECT_TRUE(pressed);
    };

    clickButton();
    EXPECT_TRUE(probed);
    ASSERT_EQ(shown().size(), 2u);
    EXPECT_EQ(shown()[0].second, "Dikkat");
    EXPECT_EQ(shown()[1],
              (std::pair<std::string, std::string>{"Güncelleme İşlemi Tamamlandı\rEklenen Ürün Adedi : 2", "Bilgi"}));
    EXPECT_EQ(chooser()->value(), 30);
    EXPECT_EQ(progressAtEnd, progressBar()->maximum());
    EXPECT_EQ(countsAtEnd, "2 Satır, 2 Kart");
    EXPECT_FALSE(progressBar()->isVisible());
    EXPECT_TRUE(updateButton()->isEnabled());
    EXPECT_FALSE(window.isVisible());
    EXPECT_TRUE(errors.reports.empty());
}

// Closing the window during a run asks first whether to stop it (No the
// default). Yes: the line in progress is finished, one box under "Bilgi"
// tells what was added, and the program ends. No: the run goes on to its
// end. A signal while the question is open means Yes, and then nothing more
// is shown. A run that ends while the question is open closes it.
struct StopQuestionCase {
    const char* name;
    int askAtBox; // the question comes up while this line's failed price is shown
    enum { Yes, No, Signal, Unanswered } answer;
    std::vector<std::pair<std::string, std::string>> shown;
    Rows cards;
};

void PrintTo(const StopQuestionCase& c, std::ostream* out) { *out << c.name; }

class StopQuestionTest : public MainWindowTest, public ::testing::WithParamInterface<StopQuestionCase> {};

TEST_P(StopQuestionTest, ClosingTheWindowDuringARunAsksFirst) {
    const StopQuestionCase& c = GetParam();
    createPharmacy();
    // Both prices are refused: each brings up a box in the middle of the run.
    writeList({listLine(kNew1, "KREM", "25", "8", "01.02.2024", "2000000"),
               listLine(kNew2, "SURUP", "25", "8", "01.02.2024", "2000000")});
    MainWindow& window = startUp(dbPath);
    int boxes = 0;
    QString question;
    bool noIsTheDefault = false;
    messages.whileShown = [&] {
        if (++boxes != c.askAtBox) return;
        EXPECT_FALSE(window.close()) << "the window closed in the middle of a line";
        auto* asked = window.findChild<QMessageBox*>(QStringLiteral("stopQuestion"));
        ASSERT_NE(asked, nullptr);
        question = asked->windowTitle() + QLatin1Char('|') + asked->text();
        noIsTheDefault = asked->defaultButton() == asked->button(QMessageBox::No);
        switch (c.answer) {
        case StopQuestionCase::Yes:
            asked->button(QMessageBox::Yes)->click();
            break;
        case StopQuestionCase::No:
            asked->button(QMessageBox::No)->click();
            break;
        case StopQuestionCase::Signal:
            installStopSignalHandlers();
            std::raise(SIGTERM);
            {
                // The window may delete the question once it is closed.
                const QPointer<QMessageBox> open(asked);
                EXPECT_TRUE(QTest::qWaitFor([&open] { return !open || !open->isVisible(); }, 5000));
            }
            break;
        case StopQuestionCase::Unanswered:
            break;
        }
    };

    clickButton();
    EXPECT_EQ(question, "Dikkat|Güncelleme Sürüyor, Durdurulsun Mu?");
    EXPECT_TRUE(noIsTheDefault);
    const auto* left = window.findChild<QMessageBox*>(QStringLiteral("stopQuestion"));
    EXPECT_TRUE(!left || !left->isVisible()) << "the question stayed";
    // A refused price's box by its first line; the server's text follows.
    std::vector<std::pair<std::string, std::string>> boxesShown = shown();
    for (auto& [text, title] : boxesShown) {
        if (title == "Dikkat") text = text.substr(0, text.find('\r'));
    }
    EXPECT_EQ(boxesShown, c.shown);
    EXPECT_FALSE(window.isVisible());
    EXPECT_FALSE(window.isBusy());
    EXPECT_TRUE(errors.reports.empty());
    mainWindow.reset();
    Sql other(dbPath);
    EXPECT_EQ(cards(other), c.cards);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StopQuestionTest,
    ::testing::Values(
        StopQuestionCase{
            "Yes",
            1,
            StopQuestionCase::Yes,
            {{"Stok Fiyatı Kaydedilemedi", "Dikkat"},
             {"Güncelleme Durduruldu\rEklenen Ürün Adedi : 1\rKalan Ürünler Sonraki Güncellemede Eklenir", "Bilgi"}},
            {{kNew1, "30"}}},
        StopQuestionCase{"No",
                         1,
                         StopQuestionCase::No,
                         {{"Stok Fiyatı Kaydedilemedi", "Dikkat"},
                          {"Stok Fiyatı Kaydedilemedi", "Dikkat"},
                          {"Güncelleme İşlemi Tamamlandı\rEklenen Ürün Adedi : 2", "Bilgi"}},
                         {{kNew1, "30"}, {kNew2, "30"}}},
        StopQuestionCase{
            "SignalMeansYes", 1, StopQuestionCase::Signal, {{"Stok Fiyatı Kaydedilemedi", "Dikkat"}}, {{kNew1, "30"}}},
        StopQuestionCase{"RunEndsFirst",
                         2,
                         StopQuestionCase::Unanswered,
                         {{"Stok Fiyatı Kaydedilemedi", "Dikkat"},
                          {"Stok Fiyatı Kaydedilemedi", "Dikkat"},
                          {"Güncelleme İşlemi Tamamlandı\rEklenen Ürün Adedi : 2", "Bilgi"}},
                         {{kNew1, "30"}, {kNew2, "30"}}}),
    [](const auto& info) { return std::string(info.param.name); });

// The window on a private server that the tests pause, stop and start.
class MainWindowServerTest : public MainWindowTest {
protected:
    void SetUp() override {
        if (!server.controllable()) GTEST_SKIP() << "TESVIRA_TEST_SERVER names a server these tests may not control";
        createPharmacy();
    }
    void TearDown() override {
        if (!server.controllable()) return;
        server.resume();
        server.start();
        mainWindow.reset();
    }
    MainWindow& startUpThroughServer() { return startUp(remote(), server.password()); }
    std::string remote() const { return server.connectionString(dbPath); }
    Sql check() const { return Sql(remote(), server.password()); }

    test::LoopbackServer server;
};

// Counts the paint events of a widget.
class PaintCounter : public QObject {
public:
    explicit PaintCounter(QWidget* widget) { widget->installEventFilter(this); }
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) ++paints;
        return false;
    }
    int paints = 0;
};

// Start-up against a server that does not answer: the window shows that it
// connects and keeps painting; after 10 s it says that the server does not
// answer; after 15 s the attach gives up (the client's own default would wait
// 180 s) and the error is reported; the window opens without a choice.
// The one test of the window's real silence and of the attach's real
// connect time-out: the others that wait for them set shorter ones.
TEST_F(MainWindowServerTest, StartUpShowsThatItConnectsAndGivesUpOnAServerThatDoesNotAnswer) {
    using namespace std::chrono_literals;
    server.pause();
    MainWindow& window = showWindow(remote(), server.password());
    ASSERT_EQ(window.serverSilence(), MainWindow::kServerSilence);
    ASSERT_EQ(window.session().database().settings().connectTimeoutSeconds, ConnectionSettings::kConnectTimeoutSeconds);
    PaintCounter statusPaints(statusLabel());
    QString atFirst;
    QString afterSilence;
    QTimer::singleShot(1s, [&] { atFirst = statusLabel()->text(); });
    QTimer::singleShot(MainWindow::kServerSilence + 1500ms, [&] { afterSilence = statusLabel()->text(); });
    QElapsedTimer clock;
    clock.start();
    window.startUp();
    const auto took = std::chrono::milliseconds(clock.elapsed());
    server.resume();

    EXPECT_EQ(atFirst, "Veritabanına Bağlanılıyor...");
    EXPECT_EQ(afterSilence, "Sunucu Yanıt Vermiyor, Bekleniyor...");
    EXPECT_GT(statusPaints.paints, 1);
    EXPECT_LT(took, 60s) << "the start-up waited as long as the client's default";
    ASSERT_EQ(errors.reports.size(), 1u);
    EXPECT_TRUE(errors.reports[0].text.contains(QStringLiteral("connection rejected by remote interface")))
        << errors.reports[0].text.toStdString();
    EXPECT_EQ(statusLabel()->text(), "");
    EXPECT_TRUE(window.isVisible());
    EXPECT_FALSE(window.session().isConnected());
    EXPECT_EQ(chooser()->value(), std::nullopt);
}

// The server stops answering in the middle of a run (while the message of a
// failed price is open): the window keeps painting and says after its
// silence limit (shortened here) that the server does not answer; when it
// answers again the run goes on, the status line says so again at once, and
// every product is added once.
TEST_F(MainWindowServerTest, RunKeepsPaintingAndSaysWhenTheServerDoesNotAnswer) {
    using namespace std::chrono_literals;
    constexpr std::chrono::milliseconds kSilence = 2s;
    const int kProducts = 6;
    std::vector<std::string> lines;
    for (int i = 1; i <= kProducts; ++i) {
        // The first and the fifth price break the price table's check.
        lines.push_back(listLine("869400000000" + std::to_string(i), "URUN", "25", "8", "01.02.2024",
                                 i == 1 || i == 5 ? "2000000" : "10"));
    }
    writeList(lines);
    MainWindow& window = startUpThroughServer();
    window.setServerSilence(kSilence);
    const QString silent = QStringLiteral("Sunucu Yanıt Vermiyor, Bekleniyor...");
    QStringList statusAtBoxes;
    QElapsedTimer sincePause;
    messages.whileShown = [&] {
        statusAtBoxes << statusLabel()->text();
        if (statusAtBoxes.size() == 1) {
            server.pause();
            sincePause.start();
        }
    };
    PaintCounter statusPaints(statusLabel());
    bool silenceSeen = false;
    int paintsAtSilence = 0;
    bool repaintedWhileSilent = false;
    bool resumed = false;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (!sincePause.isValid() || resumed) return;
        if (statusLabel()->text() == silent) {
            if (!silenceSeen) {
                silenceSeen = true;
                paintsAtSilence = statusPaints.paints;
                window.update();
            } else if (statusPaints.paints > paintsAtSilence) {
                repaintedWhileSilent = true;
            }
        }
        // Resumed once the window has painted meanwhile, or in any case
        // well before anything would give up.
        if (repaintedWhileSilent || sincePause.elapsed() > 40000) {
            server.resume();
            resumed = true;
        }
    });
    watch.start(100);
    clickButton();
    watch.stop();

    EXPECT_TRUE(silenceSeen);
    EXPECT_TRUE(repaintedWhileSilent);
    EXPECT_GE(sincePause.elapsed(), kSilence.count());
    const QString working = QStringLiteral("İşlem Yapılıyor, Lütfen Bekleyiniz");
    EXPECT_EQ(statusAtBoxes, (QStringList{working, working, QStringLiteral("İşlem Tamamlandı")}));
    ASSERT_EQ(shown().size(), 3u);
    EXPECT_EQ(shown()[1].second, "Dikkat");
    EXPECT_EQ(shown()[2],
              (std::pair<std::string, std::string>{
                  "Güncelleme İşlemi Tamamlandı\rEklenen Ürün Adedi : " + std::to_string(kProducts), "Bilgi"}));
    EXPECT_TRUE(errors.reports.empty());
    mainWindow.reset();
    Sql sql = check();
    EXPECT_EQ(sql.count("SELECT COUNT(*) FROM STOK"), kProducts);
    EXPECT_EQ(sql.count("SELECT COUNT(*) FROM STOKFIYAT"), kProducts - 2);
}

// Ctrl+R after the server restarted: attaches again, reads the groups (one
// added meanwhile among them) and keeps the chosen group.
TEST_F(MainWindowServerTest, CtrlRAfterTheServerRestartedReloadsKeepingTheChoice) {
    MainWindow& window = startUpThroughServer();
    chooser()->setValue(20);
    check().exec("INSERT INTO STOKGRUP (KAYNO, ADI) VALUES (40, 'ACIK')");
    server.stop();
    server.start();

    press(Qt::Key_R, Qt::ControlModifier);
    EXPECT_TRUE(errors.reports.empty()) << errors.reports[0].text.toStdString();
    EXPECT_TRUE(window.session().isConnected());
    EXPECT_EQ(chooser()->value(), 20);
    EXPECT_EQ(chooser()->text(), "İLAÇ");
    ASSERT_TRUE(chooser()->isListOpen());
    auto* list = chooser()->findChild<QListWidget*>();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->count(), 4);
    press(Qt::Key_Escape);
}

// A stop request (the desktop session ends) while the password dialog waits:
// the dialog closes as if cancelled, the refusal goes to the error report and
// the window closes; nothing is kept.
TEST_F(MainWindowServerTest, StopRequestCancelsAnOpenPasswordDialog) {
    MainWindow& window = showWindow(remote(), "");
    std::vector<std::string> kept;
    window.setPasswordRequest({[&window](const QString& label) { return askPasswordOnScreen(&window, label); },
                               [&kept](const std::string& password) {
                                   kept.push_back(password);
                                   return std::optional<QString>();
                               },
                               {}});
    // Once the dialog is up, a stop is requested. Should the dialog outlive the
    // request, the test closes it itself rather than wait on it.
    bool dialogSeen = false;
    int looksAfterTheRequest = 0;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<QInputDialog*>(QApplication::activeModalWidget());
        if (!dialog) return;
        if (!dialogSeen) {
            dialogSeen = true;
            installStopSignalHandlers();
            std::raise(SIGTERM);
        } else if (++looksAfterTheRequest > 100) {
            dialog->reject();
        }
    });
    watch.start(20);
    window.startUp();
    watch.stop();

    EXPECT_TRUE(dialogSeen);
    EXPECT_LE(looksAfterTheRequest, 100) << "the stop request left the dialog open";
    EXPECT_TRUE(kept.empty());
    EXPECT_FALSE(window.session().isConnected());
    ASSERT_EQ(errors.reports.size(), 1u);
    EXPECT_TRUE(QTest::qWaitFor([&window] { return !window.isVisible(); }, 5000));
}

// A stop request while the accepted password is being stored (the credential
// store may take its time, running events meanwhile): the start-up ends
// first, then the window closes, and stays closed when the program shows it
// after its start-up, as it does.
TEST_F(MainWindowServerTest, StopRequestWhileThePasswordIsStoredEndsTheProgramAfterTheStartUp) {
    MainWindow& window = showWindow(remote(), "");
    bool closedWhileStoring = false;
    window.setPasswordRequest({[this](const QString&) { return std::optional<std::string>(server.password()); },
                               [&](const std::string&) {
                                   requestStop();
                                   QTest::qWait(2 * static_cast<int>(MainWindow::kStopPollInterval.count()));
                                   closedWhileStoring = !window.isVisible();
                                   return std::optional<QString>();
                               },
                               {}});
    window.startUp();
    window.show();
    EXPECT_FALSE(closedWhileStoring) << "the window closed in the middle of its start-up";
    EXPECT_TRUE(window.session().isConnected());
    EXPECT_TRUE(QTest::qWaitFor([&window] { return !window.isVisible(); }, 5000)) << "the stop request was lost";
}

} // namespace
} // namespace tesvira
