// The window's decisions without a toolkit: the presenter against a recording
// view, on the embedded engine and the private loopback server. The start-up
// and its preset, "Güncelle" (connecting first, a second press), Ctrl+R, the
// password loop, the settings' problems, the stop question's decisions, the
// run's status and counts, and the program's end. What the Qt window draws
// of it is tests/ui/MainWindowTest.cpp.
#include "RecordingView.h"
#include "app/ErrorReport.h"
#include "app/GroupMemory.h"
#include "app/LoginRefusal.h"
#include "dbaccess/Cp1254.h"
#include "dbaccess/Error.h"
#include "dbaccess/Statement.h"
#include "import/StopRequest.h"
#include "platform/DatabasePaths.h"
#include "presenter/MainPresenter.h"

#include "support/LoopbackServer.h"
#include "support/Sql.h"
#include "support/StockListWriter.h"
#include "support/TempDir.h"
#include "support/TestDatabase.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>

namespace tesvira {
namespace {

using namespace std::chrono_literals;
using test::listLine;
using test::Sql;
using test::TempDir;
using Rows = std::vector<std::vector<std::string>>;
using Shown = std::vector<std::pair<std::string, std::string>>;

// Groups in name order: KOZMETİK (30), MAMA (10), İLAÇ (20); İ sorts after
// the ASCII letters in Windows-1254.
void addGroups(Sql& sql) {
    sql.exec("INSERT INTO STOKGRUP (KAYNO, ADI) VALUES (10, 'MAMA')");
    sql.exec("INSERT INTO STOKGRUP (KAYNO, ADI) VALUES (20, '" + cp1254FromUtf8("İLAÇ") + "')");
    sql.exec("INSERT INTO STOKGRUP (KAYNO, ADI) VALUES (30, '" + cp1254FromUtf8("KOZMETİK") + "')");
}

const std::string kNew1 = "8691000000001";
const std::string kNew2 = "8691000000002";
const std::pair<std::string, std::string> kNoConnection{"Database Bağlantısı Yok", "Hata"};
const std::pair<std::string, std::string> kNoGroup{"Ürün Grubu Seçilmemiş", "Hata"};
const std::pair<std::string, std::string> kCompletedTwo{"Güncelleme İşlemi Tamamlandı\rEklenen Ürün Adedi : 2",
                                                        "Bilgi"};
const char* const kConnecting = "Veritabanına Bağlanılıyor...";
const char* const kCheckGroup = "Bağlantı Kuruldu: Ürün Grubunu Kontrol Edip Güncelle'ye Tekrar Basınız";
const char* const kAskLabel = "Sunucu Veritabanının SYSDBA Şifresini İstiyor:";
const char* const kAgainLabel = "Sunucu Bu Şifreyi Kabul Etmedi, Tekrar Giriniz:";

bool startsWith(const std::string& text, const std::string& prefix) { return text.starts_with(prefix); }
bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

class MainPresenterTest : public ::testing::Test {
protected:
    ~MainPresenterTest() override {
        end();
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

    // A window that is shown, without its start-up yet.
    MainPresenter& open(const std::string& path, const std::string& password = "") {
        end();
        view = std::make_unique<test::RecordingView>();
        presenter = std::make_unique<MainPresenter>(*view, test::client(), ConnectionSettings{path, password},
                                                    dir.path().string());
        view->presenter = presenter.get();
        return *presenter;
    }
    MainPresenter& startUp(const std::string& path, const std::string& password = "") {
        open(path, password);
        presenter->startUp();
        return *presenter;
    }
    // The program's end: the presenter goes, then its view.
    void end() {
        presenter.reset();
        view.reset();
    }
    // "Güncelle".
    void press() { presenter->startImport(); }
    // Ctrl+R as the chooser runs it: what fails goes to the error report.
    std::optional<std::vector<StockGroup>> reload() {
        std::optional<std::vector<StockGroup>> groups;
        runReported(view->errors(), [&] { groups = presenter->reloadGroups(); });
        if (groups) view->showGroups(*groups);
        return groups;
    }
    const std::vector<test::RecordingErrorReporter::Report>& reports() const { return view->errorReports.reports; }
    Shown shown() const { return view->shown(); }
    Rows cards(Sql& sql) { return sql.rows("SELECT BARKOD1, STOKGRUP FROM STOK ORDER BY BARKOD1"); }
    int otherAttachments(Sql& sql) {
        return sql.count(
            "SELECT COUNT(*) FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID <> CURRENT_CONNECTION "
            "AND MON$SYSTEM_FLAG = 0");
    }

    TempDir dir;
    std::string dbPath = dir.file("eczane.fdb");
    std::string listPath = dir.file("KAMUSTOK.TXT");
    std::unique_ptr<test::RecordingView> view;
    std::unique_ptr<MainPresenter> presenter;
};

// The start-up says that it connects while the work goes on beside the
// window (busy), gives the chooser the groups and presets the first one by
// name. A press runs into the chosen group: the button off, the counts and
// the bar shown, the final box, the bar hidden and the button on again, and
// the run closes the window, which the presenter lets close.
TEST_F(MainPresenterTest, StartUpPresetsTheFirstGroupAndAPressImportsIntoItAndCloses) {
    createPharmacy();
    writeTwoNewProducts();
    startUp(dbPath);
    EXPECT_TRUE(reports().empty());
    EXPECT_EQ(view->calls, (std::vector<std::string>{"status: Veritabanına Bağlanılıyor...", "busy: on", "busy: off",
                                                     "busy: on", "busy: off", "status: ", "groups: 3", "chosen: 30"}));
    view->calls.clear();

    press();
    EXPECT_EQ(shown(), (Shown{kCompletedTwo}));
    EXPECT_EQ(view->calls.front(), "counts shown");
    EXPECT_EQ(view->calls[1], "update: off");
    EXPECT_EQ(view->calls[2], "busy: on");
    EXPECT_EQ(view->callsStartingWith("progress"), (std::vector<std::string>{"progress shown", "progress hidden"}));
    EXPECT_EQ(view->counts, "2 Satır, 2 Kart");
    EXPECT_EQ(view->status, "İşlem Tamamlandı");
    EXPECT_EQ(view->callsStartingWith("close"), (std::vector<std::string>{"close: yes"}));
    EXPECT_EQ(view->calls.back(), "update: on");
    EXPECT_TRUE(view->closed);
    EXPECT_FALSE(presenter->isRunning());
    EXPECT_FALSE(presenter->isBusy());
    EXPECT_TRUE(reports().empty());

    end();
    Sql other(dbPath);
    EXPECT_EQ(cards(other), (Rows{{kNew1, "30"}, {kNew2, "30"}}));
    EXPECT_EQ(other.count("SELECT COUNT(*) FROM STOKFIYAT"), 2);
}

// The list's "01.02.2008" read on a desktop whose regional date format puts
// the day first (tr_TR) or the month first (the C locale, like English), with
// and without the list's date order set.
TEST_F(MainPresenterTest, ListDateOrderSettingOverridesTheDesktopsDateOrder) {
    using Order = RegionalSettings::DateOrder;
    struct Case {
        const char* desktop;
        std::optional<Order> setting;
        const char* stored; // day count of the price date
    };
    const Case cases[] = {
        {"tr_TR.UTF-8", std::nullopt, "39479"}, // 1 February 2008
        {"C", std::nullopt, "39449"},           // 2 January 2008
        {"C", Order::DayMonthYear, "39479"},
        {"tr_TR.UTF-8", Order::MonthDayYear, "39449"},
    };
    createPharmacy();
#ifdef _WIN32
    // The desktop's order is the user's short date format: day first on the
    // Turkish Windows the tests run on; LC_ALL means nothing there.
    const auto desktopMeansThisSystem = [](const Case& c) { return std::string(c.desktop) == "tr_TR.UTF-8"; };
#else
    const auto desktopMeansThisSystem = [](const Case&) { return true; };
#endif
    const char* previous = std::getenv("LC_ALL");
    const std::optional<std::string> saved = previous ? std::optional<std::string>(previous) : std::nullopt;
    int line = 0;
    for (const Case& c : cases) {
        if (!desktopMeansThisSystem(c)) continue;
        SCOPED_TRACE(std::string(c.desktop) + (c.setting ? ", date_order set" : ""));
        const std::string barcode = "869300000000" + std::to_string(++line);
        writeList({listLine(barcode, "KREM", "25", "8", "01.02.2008", "10")});
#ifndef _WIN32
        ::setenv("LC_ALL", c.desktop, 1);
#endif
        startUp(dbPath).setListDateOrder(c.setting);
        press();
#ifndef _WIN32
        if (saved)
            ::setenv("LC_ALL", saved->c_str(), 1);
        else
            ::unsetenv("LC_ALL");
#endif
        EXPECT_TRUE(reports().empty());
        Sql other(dbPath);
        EXPECT_EQ(other.value("SELECT F.TARIH FROM STOKFIYAT F JOIN STOK S ON S.SKOD = F.SKOD WHERE S.BARKOD1 = '" +
                              barcode + "'"),
                  c.stored);
    }
}

TEST_F(MainPresenterTest, UnreachableDatabaseIsReportedOnceAndTheWindowOpensWithoutAChoice) {
    writeTwoNewProducts();
    MainPresenter& window = startUp(dir.file("absent.fdb"));

    ASSERT_EQ(reports().size(), 1u);
    EXPECT_EQ(reports()[0].title, applicationTitle());
    EXPECT_TRUE(contains(reports()[0].text, "absent.fdb")) << reports()[0].text;
    EXPECT_TRUE(reports()[0].text.ends_with('.'));
    EXPECT_FALSE(view->closed);
    EXPECT_FALSE(window.session().isConnected());
    EXPECT_EQ(view->chosen, std::nullopt);
    EXPECT_TRUE(view->callsStartingWith("groups").empty());
    EXPECT_EQ(view->status, "");

    // "Güncelle" tries to connect first: the report says why it cannot,
    // then the button's answer.
    press();
    ASSERT_EQ(reports().size(), 2u);
    EXPECT_TRUE(contains(reports()[1].text, "absent.fdb")) << reports()[1].text;
    EXPECT_EQ(shown(), (Shown{kNoConnection}));
    EXPECT_FALSE(view->closed);
    EXPECT_EQ(view->status, "");
}

// After a start-up that could not connect, "Güncelle" reads the settings
// again (the path fixed meanwhile), connects, presets the chooser as at the
// start-up, and waits: the status line asks to check the group and press
// again. The second press runs.
TEST_F(MainPresenterTest, UpdateAfterAFailedStartUpConnectsAndWaitsForASecondPress) {
    createPharmacy();
    writeTwoNewProducts();
    open(dir.file("absent.fdb"));
    std::string fixedPath = dir.file("still-absent.fdb");
    presenter->setSettingsSource([&fixedPath] { return MainPresenter::SettingsReading{fixedPath, true, {}}; });
    presenter->startUp();
    ASSERT_EQ(reports().size(), 1u);

    fixedPath = dbPath;
    view->calls.clear();
    press();
    EXPECT_EQ(reports().size(), 1u) << reports().back().text;
    EXPECT_TRUE(shown().empty());
    ASSERT_TRUE(presenter->session().isConnected());
    EXPECT_EQ(view->chosen, 30);
    EXPECT_EQ(view->status, kCheckGroup);
    EXPECT_EQ(view->calls.front(), std::string("status: ") + kConnecting);
    EXPECT_TRUE(view->callsStartingWith("update").empty()) << "no run started";
    EXPECT_EQ(Sql(dbPath).count("SELECT COUNT(*) FROM STOK"), 0) << "the run started without a second press";

    press();
    EXPECT_EQ(shown(), (Shown{kCompletedTwo}));
}

// The chooser presets to the group of the last completed run on this
// database, while that group is still there with its key and name;
// otherwise to the first group by name, as on a database made anew at the
// same path. A run that does not complete changes nothing.
TEST_F(MainPresenterTest, StartUpPresetsTheGroupOfTheLastCompletedRunOnThisDatabase) {
    createPharmacy();
    writeTwoNewProducts();
    GroupMemory memory(dir.file("tesvira-durum.ini"));
    const auto start = [&] {
        open(dbPath);
        presenter->setGroupMemory(&memory);
        presenter->startUp();
        return view->chosen;
    };
    EXPECT_EQ(start(), 30) << "nothing remembered: the first group by name";
    view->setChosenGroup(10);
    press();
    ASSERT_EQ(shown().back().second, "Bilgi");

    EXPECT_EQ(start(), 10);
    // A run that is refused (no list) leaves the memory as it was.
    std::filesystem::remove(listPath);
    view->setChosenGroup(20);
    press();
    EXPECT_EQ(start(), 10);

    Sql(dbPath).exec("UPDATE STOKGRUP SET ADI = 'YENI MAMA' WHERE KAYNO = 10");
    EXPECT_EQ(start(), 30) << "the group remembered was renamed";
    Sql(dbPath).exec("UPDATE STOKGRUP SET ADI = 'MAMA' WHERE KAYNO = 10");
    EXPECT_EQ(start(), 10);
    end();

    // Another database at the same path, with the same groups.
    test::createDatabase(dbPath, "pharmacy_schema_variant.sql");
    {
        Sql setup(dbPath);
        addGroups(setup);
    }
    EXPECT_EQ(start(), 30) << "a database made anew starts from the first group";
    EXPECT_TRUE(reports().empty()) << reports().front().text;
}

// The status line: the status as set, the list's name after it once a run
// named it (never after an empty status), the server's silence instead of
// both while it lasts; the counts with Turkish digit groups.
TEST_F(MainPresenterTest, StatusAndCountsAreComposedForTheStatusRow) {
    createPharmacy();
    MainPresenter& window = startUp(dbPath);
    window.setStatus("İşlem Yapılıyor, Lütfen Bekleyiniz");
    EXPECT_EQ(view->status, "İşlem Yapılıyor, Lütfen Bekleyiniz");
    window.readingListNamed("Kamustok.txt");
    EXPECT_EQ(view->status, "İşlem Yapılıyor, Lütfen Bekleyiniz (Liste: Kamustok.txt)");
    window.setStatus("");
    EXPECT_EQ(view->status, "");

    window.reportProgress(RunProgress{50, 100, 1, 2, false});
    EXPECT_EQ(view->progress, 500);
    EXPECT_EQ(view->counts, "1 Satır, 2 Kart");
    // The bar moves with every line; the counts at most every 250 ms, and
    // always for the last line.
    window.reportProgress(RunProgress{60, 100, 3, 4, false});
    EXPECT_EQ(view->progress, 600);
    window.reportProgress(RunProgress{100, 100, 5, 6, false});
    EXPECT_EQ(view->progress, 1000);
    EXPECT_EQ(view->counts, "5 Satır, 6 Kart");
    window.reportProgress(RunProgress{0, 0, 7, 8, true});
    EXPECT_EQ(view->progress, 0) << "an empty list";

    struct Case {
        std::int64_t lines, added;
        const char* text;
    };
    for (const Case& c : {Case{0, 0, "0 Satır, 0 Kart"}, Case{999, 1000, "999 Satır, 1.000 Kart"},
                          Case{12'345, 678, "12.345 Satır, 678 Kart"},
                          Case{9'999'999, 1'234'567'890, "9.999.999 Satır, 1.234.567.890 Kart"}}) {
        EXPECT_EQ(MainPresenter::countsText(c.lines, c.added), c.text);
    }
}

// Without a chosen group (none in the table, or the chooser cleared) the
// button refuses, and nothing is written.
TEST_F(MainPresenterTest, ButtonRefusesWithoutAChosenGroup) {
    for (const bool groupsInTable : {false, true}) {
        SCOPED_TRACE(groupsInTable ? "chooser cleared" : "empty group table");
        end();
        createPharmacy(groupsInTable);
        writeTwoNewProducts();
        startUp(dbPath);
        if (groupsInTable) {
            ASSERT_EQ(view->chosen, 30);
            view->setChosenGroup(std::nullopt);
        }
        EXPECT_EQ(view->chosen, std::nullopt);
        press();
        EXPECT_EQ(shown(), (Shown{kNoGroup}));
        EXPECT_FALSE(view->closed);
        EXPECT_TRUE(reports().empty());
        EXPECT_EQ(Sql(dbPath).count("SELECT COUNT(*) FROM STOK"), 0);
    }
}

// Ctrl+R after a start-up that found no database connects, saying so
// meanwhile, and gives the chooser the groups; a run then remembers its group
// for this database (the connection's creation time was read).
TEST_F(MainPresenterTest, CtrlRAfterAFailedStartUpConnectsAndARunCanStart) {
    writeTwoNewProducts();
    GroupMemory memory(dir.file("tesvira-durum.ini"));
    open(dbPath); // nothing there yet
    presenter->setGroupMemory(&memory);
    presenter->startUp();
    ASSERT_EQ(reports().size(), 1u);
    ASSERT_FALSE(presenter->session().isConnected());

    createPharmacy();
    view->calls.clear();
    const std::optional<std::vector<StockGroup>> groups = reload();
    EXPECT_EQ(reports().size(), 1u);
    EXPECT_TRUE(presenter->session().isConnected());
    ASSERT_TRUE(groups);
    std::vector<std::string> names;
    for (const StockGroup& group : *groups) names.push_back(utf8FromCp1254(group.name));
    EXPECT_EQ(names, (std::vector<std::string>{"KOZMETİK", "MAMA", "İLAÇ"}));
    EXPECT_EQ(view->calls.front(), std::string("status: ") + kConnecting);
    EXPECT_EQ(view->status, "");

    view->setChosenGroup(10);
    press();
    EXPECT_EQ(shown().back().second, "Bilgi");
    end();
    Sql other(dbPath);
    EXPECT_EQ(cards(other), (Rows{{kNew1, "10"}, {kNew2, "10"}}));
    open(dbPath);
    presenter->setGroupMemory(&memory);
    presenter->startUp();
    EXPECT_EQ(view->chosen, 10) << "the run's group was remembered";
}

TEST_F(MainPresenterTest, ReloadThatCannotConnectPassesItsErrorOn) {
    MainPresenter& window = startUp(dir.file("absent.fdb"));
    ASSERT_EQ(reports().size(), 1u);
    EXPECT_THROW(window.reloadGroups(), DbError);
    EXPECT_FALSE(window.session().isConnected());
    EXPECT_EQ(view->status, "");
    EXPECT_FALSE(window.isBusy());
}

// Closing the window while nothing goes on: it closes; the program's end
// commits the session's work and detaches.
TEST_F(MainPresenterTest, ClosingWithoutARunImportsNothingAndEndsWithACommit) {
    createPharmacy();
    writeTwoNewProducts();
    MainPresenter& window = startUp(dbPath);
    {
        // Work of the window's transaction that nothing has committed yet.
        Statement write(window.session().transaction());
        write.setSql("INSERT INTO STOKGRUP (KAYNO, ADI) VALUES (40, 'ACIK')");
        write.execute();
    }

    EXPECT_TRUE(window.closeRequested());
    end(); // the program's end

    Sql other(dbPath);
    EXPECT_EQ(other.count("SELECT COUNT(*) FROM STOK"), 0);
    EXPECT_EQ(other.count("SELECT COUNT(*) FROM STOKGRUP WHERE KAYNO = 40"), 1);
    EXPECT_EQ(otherAttachments(other), 0);
}

// A stop request (a signal at the end of the desktop session) while the
// window waits for the user: the presenter's look closes it within a moment,
// and the program ends as after a close, with a commit and a detach.
TEST_F(MainPresenterTest, StopRequestWhileIdleClosesTheWindowAndEndsWithACommit) {
    createPharmacy();
    MainPresenter& window = startUp(dbPath);
    {
        Statement write(window.session().transaction());
        write.setSql("INSERT INTO STOKGRUP (KAYNO, ADI) VALUES (40, 'ACIK')");
        write.execute();
    }
    view->handleEventsFor(2 * MainPresenter::kStopPollInterval);
    EXPECT_FALSE(view->closed);

    requestStop();
    view->handleEventsFor(2 * MainPresenter::kStopPollInterval);
    clearStopRequest();
    EXPECT_TRUE(view->closed);
    EXPECT_EQ(view->callsStartingWith("close"), (std::vector<std::string>{"close: yes"})) << "closed once";
    end(); // the program's end

    Sql other(dbPath);
    EXPECT_EQ(other.count("SELECT COUNT(*) FROM STOKGRUP WHERE KAYNO = 40"), 1);
    EXPECT_EQ(otherAttachments(other), 0);
}

// What the window shows during a run, seen while the first price's box is
// up and under the final one: the status, the bar, the counts so far, the
// button off and the window busy; at the end the bar and counts full.
TEST_F(MainPresenterTest, DuringARunTheWindowShowsProgressAndIsBusy) {
    createPharmacy();
    writeTwoNewProductsFirstPriceRefused();
    MainPresenter& window = startUp(dbPath);
    bool probed = false;
    std::optional<int> progressAtEnd;
    std::string countsAtEnd;
    view->boxes.whileShown = [&] {
        if (probed) {
            // Under the final message.
            progressAtEnd = view->progress;
            countsAtEnd = view->counts;
            return;
        }
        probed = true;
        EXPECT_TRUE(window.isRunning());
        EXPECT_TRUE(window.isBusy());
        EXPECT_TRUE(view->busy);
        EXPECT_EQ(view->status, "İşlem Yapılıyor, Lütfen Bekleyiniz");
        ASSERT_TRUE(view->progress);
        EXPECT_GT(*view->progress, 0);
        EXPECT_TRUE(view->countsShown);
        EXPECT_EQ(view->counts, "1 Satır, 0 Kart");
        EXPECT_FALSE(view->updateEnabled);
        // A second press meanwhile does nothing.
        press();
        EXPECT_TRUE(window.isRunning());
    };

    press();
    EXPECT_TRUE(probed);
    ASSERT_EQ(shown().size(), 2u);
    EXPECT_EQ(shown()[0].second, "Dikkat");
    EXPECT_EQ(shown()[1], kCompletedTwo);
    EXPECT_EQ(view->chosen, 30);
    EXPECT_EQ(progressAtEnd, MainPresenter::kProgressSteps);
    EXPECT_EQ(countsAtEnd, "2 Satır, 2 Kart");
    EXPECT_EQ(view->progress, std::nullopt);
    EXPECT_TRUE(view->updateEnabled);
    EXPECT_FALSE(view->busy);
    EXPECT_TRUE(view->closed);
    EXPECT_TRUE(reports().empty());
}

// Closing the window during a run asks first whether to stop it. Yes: the
// line in progress is finished, one box under "Bilgi" tells what was added,
// and the program ends. No: the run goes on to its end. A stop signal while
// the question is open answers it Yes (the view confirms its boxes), and then
// nothing more is shown. A run that ends while the question is open closes
// it. While the question is open, closing asks nothing more.
struct StopQuestionCase {
    const char* name;
    int askAtBox; // the question comes up while this line's failed price is shown
    enum { Yes, No, Signal, Unanswered } answer;
    Shown shown;
    Rows cards;
};

void PrintTo(const StopQuestionCase& c, std::ostream* out) { *out << c.name; }

class StopQuestionTest : public MainPresenterTest, public ::testing::WithParamInterface<StopQuestionCase> {};

TEST_P(StopQuestionTest, ClosingDuringARunAsksFirst) {
    const StopQuestionCase& c = GetParam();
    createPharmacy();
    // Both prices are refused: each brings up a box in the middle of the run.
    writeList({listLine(kNew1, "KREM", "25", "8", "01.02.2024", "2000000"),
               listLine(kNew2, "SURUP", "25", "8", "01.02.2024", "2000000")});
    startUp(dbPath);
    view->onConfirmOpenBoxes = [this] {
        if (!view->stopQuestionOpen) return false;
        view->stopQuestionOpen = false;
        presenter->stopAnswered(true);
        return true;
    };
    int boxes = 0;
    view->boxes.whileShown = [&] {
        if (++boxes != c.askAtBox) return;
        EXPECT_FALSE(view->close()) << "the window closed in the middle of a line";
        EXPECT_FALSE(view->close());
        EXPECT_EQ(view->callsStartingWith("stop question"),
                  (std::vector<std::string>{"stop question: Dikkat|Güncelleme Sürüyor, Durdurulsun Mu?"}));
        switch (c.answer) {
        case StopQuestionCase::Yes:
            view->stopQuestionOpen = false;
            presenter->stopAnswered(true);
            break;
        case StopQuestionCase::No:
            view->stopQuestionOpen = false;
            presenter->stopAnswered(false);
            break;
        case StopQuestionCase::Signal:
#ifndef _WIN32 // (not in the table there)
            installStopSignalHandlers();
            std::raise(SIGTERM);
#endif
            view->handleEventsFor(3 * MainPresenter::kStopPollInterval);
            EXPECT_FALSE(view->stopQuestionOpen);
            break;
        case StopQuestionCase::Unanswered:
            break;
        }
    };

    press();
    EXPECT_FALSE(view->stopQuestionOpen) << "the question stayed";
    EXPECT_EQ(view->callsStartingWith("close question").size(), c.answer == StopQuestionCase::Unanswered ? 1u : 0u);
    // A refused price's box by its first line; the server's text follows.
    Shown boxesShown = shown();
    for (auto& [text, title] : boxesShown) {
        if (title == "Dikkat") text = text.substr(0, text.find('\r'));
    }
    EXPECT_EQ(boxesShown, c.shown);
    EXPECT_TRUE(view->closed);
    EXPECT_FALSE(presenter->isBusy());
    EXPECT_TRUE(reports().empty());
    end();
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
#ifndef _WIN32 // Windows' stop events are the console's (platform_windows_tests)
        StopQuestionCase{
            "SignalMeansYes", 1, StopQuestionCase::Signal, {{"Stok Fiyatı Kaydedilemedi", "Dikkat"}}, {{kNew1, "30"}}},
#endif
        StopQuestionCase{"RunEndsFirst",
                         2,
                         StopQuestionCase::Unanswered,
                         {{"Stok Fiyatı Kaydedilemedi", "Dikkat"},
                          {"Stok Fiyatı Kaydedilemedi", "Dikkat"},
                          {"Güncelleme İşlemi Tamamlandı\rEklenen Ürün Adedi : 2", "Bilgi"}},
                         {{kNew1, "30"}, {kNew2, "30"}}}),
    [](const auto& info) { return std::string(info.param.name); });

// Yes to the stop question while one of the run's boxes is up: the box waits
// for the user, however long they read it, and only then does the stop
// deadline count (it is there for a server that does not answer, not for a
// user who reads). Before, the deadline ran out under the open box and the
// program ended at once, saying that the server did not answer.
TEST_F(MainPresenterTest, StopAskedDuringABoxWaitsForTheBoxNotForTheDeadline) {
    constexpr int kBoxRead = 7; // the child's status once the user has read everything
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            createPharmacy();
            writeTwoNewProductsFirstPriceRefused();
            startUp(dbPath).setStopDeadline(std::chrono::milliseconds(300));
            view->boxes.whileShown = [&] {
                if (view->boxes.messages.size() != 1) return;
                view->close();
                view->stopQuestionOpen = false;
                presenter->stopAnswered(true);
                view->handleEventsFor(std::chrono::milliseconds(1200)); // the user reads the box
            };
            press();
            const bool stoppedAfterTheBox = shown().size() == 2 && shown()[1].second == "Bilgi" && view->closed;
            std::_Exit(stoppedAfterTheBox ? kBoxRead : 1);
        },
        ::testing::ExitedWithCode(kBoxRead), "");
}

// Closing the window during the start-up's database work asks that work to
// stop; the window closes once it has (the presenter's next look).
TEST_F(MainPresenterTest, ClosingDuringTheStartUpStopsItAndClosesAfter) {
    createPharmacy();
    open(dbPath);
    bool refusedMeanwhile = false;
    // A look at every round of the events handled while the start-up works.
    view->repeat(0ms, [&] {
        if (presenter->isBusy() && !stopRequested()) refusedMeanwhile = !presenter->closeRequested();
    });
    presenter->startUp();
    EXPECT_TRUE(refusedMeanwhile);
    EXPECT_TRUE(stopRequested());
    view->handleEventsFor(2 * MainPresenter::kStopPollInterval);
    EXPECT_TRUE(view->closed);
}

// An error that leaves the run is reported with the count of cards added
// before it, the status line says that the run stopped, and the window stays;
// the next press attaches again and goes on from the top of the list.
TEST_F(MainPresenterTest, ErrorThatLeavesTheRunIsReportedWithItsCountAndTheNextPressAttachesAgain) {
    createPharmacy();
    writeTwoNewProductsFirstPriceRefused();
    MainPresenter& window = startUp(dbPath);
    std::string attachment;
    {
        // Released before the presenter is: it uses the presenter's session.
        Statement self(window.session().transaction());
        self.setSql("SELECT CURRENT_CONNECTION FROM RDB$DATABASE");
        self.execute();
        ASSERT_TRUE(self.fetch());
        attachment = self.asText(0);
        self.close();
    }
    // While the price failure is on the screen, the administrator cuts the
    // tool's connection: the next lookup fails outside any handling of the run.
    Sql admin(dbPath);
    view->boxes.whileShown = [&] {
        if (view->boxes.messages.size() == 1) {
            admin.exec("DELETE FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID = " + attachment);
        }
    };

    press();
    ASSERT_EQ(reports().size(), 1u);
    EXPECT_EQ(reports()[0].title, applicationTitle());
    EXPECT_EQ(reports()[0].text,
              "Durmadan Önce Eklenen Ürün Adedi : 1\nBağlantı Sunucuda Kapatıldı (Sunucu Ya Da "
              "Yönetici Tarafından)\nconnection shutdown.");
    EXPECT_EQ(shown().size(), 1u); // no final message
    EXPECT_FALSE(view->closed);
    EXPECT_FALSE(window.isRunning());
    EXPECT_EQ(view->progress, std::nullopt);
    EXPECT_TRUE(view->updateEnabled);
    EXPECT_EQ(view->status, "İşlem Yarıda Kaldı");
    EXPECT_EQ(cards(admin), (Rows{{kNew1, "30"}}));

    press();
    EXPECT_EQ(reports().size(), 1u);
    EXPECT_EQ(shown().back(),
              (std::pair<std::string, std::string>{"Güncelleme İşlemi Tamamlandı\rEklenen Ürün Adedi : 1", "Bilgi"}));
    EXPECT_TRUE(view->closed);
    end();
    EXPECT_EQ(cards(admin), (Rows{{kNew1, "30"}, {kNew2, "30"}}));
}

// The settings' problems come once, under "Dikkat", before the start-up
// connects.
TEST_F(MainPresenterTest, SettingsProblemsAreShownOnceBeforeConnecting) {
    createPharmacy();
    MainPresenter& window = open(dbPath);
    window.setSettingsProblems(
        {"tesvira.ini: Bilinmeyen Bölüm [yedek]", "tesvira.ini: [list] date_order=XYZ Geçersiz"});
    std::optional<bool> connectedMeanwhile;
    view->boxes.whileShown = [&] { connectedMeanwhile = window.session().isConnected(); };
    window.startUp();
    EXPECT_EQ(
        shown(),
        (Shown{{"tesvira.ini: Bilinmeyen Bölüm [yedek]\ntesvira.ini: [list] date_order=XYZ Geçersiz", "Dikkat"}}));
    EXPECT_EQ(connectedMeanwhile, false);
    EXPECT_TRUE(window.session().isConnected());
    EXPECT_EQ(view->chosen, 30);
    EXPECT_TRUE(reports().empty());
}

// Without a usable database path (none set, or a Windows drive path on
// Linux), the settings' problems are the start-up's error; Ctrl+R tries
// again, and the path is still refused before the client sees it (on Windows
// a drive path is a file of this computer, which the client looks for).
TEST_F(MainPresenterTest, SettingsProblemsWithoutAUsablePathAreTheStartUpsError) {
    struct Case {
        const char* path;
        const char* refusal;
    };
    const char* driveRefusal = platform::kDrivePathsAreLocal
                                   ? "Veritabanı Dosyası Bulunamadı Ya Da Açılamadı: C:\\KOVRANT\\DATABASE\\ECZANE.FDB"
                                   : "Bir Windows Sürücü Yolu";
    for (const Case& c :
         {Case{"", "Veritabanının Yolu Yok"}, Case{"C:\\KOVRANT\\DATABASE\\ECZANE.FDB", driveRefusal}}) {
        SCOPED_TRACE(c.path);
        MainPresenter& window = open(c.path);
        const std::string problem =
            "Ayar Dosyası Yok: /opt/tesvira/tesvira.ini\n"
            "Veritabanının Yolu Bu Dosyada [database] Bölümüne path= İle Yazılmalıdır";
        window.setSettingsProblems({problem}, false);
        window.startUp();
        ASSERT_EQ(reports().size(), 1u);
        EXPECT_EQ(reports()[0].text, problem + '.');
        EXPECT_TRUE(shown().empty());
        EXPECT_FALSE(window.session().isConnected());
        EXPECT_EQ(view->status, "");

        reload();
        ASSERT_EQ(reports().size(), 2u);
        EXPECT_TRUE(contains(reports()[1].text, c.refusal)) << reports()[1].text;
    }
}

// The presenter on a private server that the tests stop and start.
class MainPresenterServerTest : public MainPresenterTest {
protected:
    void SetUp() override {
        if (!server.controllable()) GTEST_SKIP() << "TESVIRA_TEST_SERVER names a server these tests may not control";
        createPharmacy();
    }
    void TearDown() override {
        if (!server.controllable()) return;
        server.resume();
        server.start();
        end();
    }
    MainPresenter& startUpThroughServer() { return startUp(remote(), server.password()); }
    std::string remote() const { return server.connectionString(dbPath); }
    Sql check() const { return Sql(remote(), server.password()); }

    test::LoopbackServer server;
};

// The server was stopped and started again while the window waited: the
// next "Güncelle" attaches again once and imports into the chosen group.
TEST_F(MainPresenterServerTest, UpdateAfterTheServerRestartedAttachesAgainAndImports) {
    writeTwoNewProducts();
    startUpThroughServer();
    view->setChosenGroup(10);
    server.stop();
    server.start();

    view->calls.clear();
    press();
    EXPECT_TRUE(reports().empty()) << reports()[0].text;
    EXPECT_EQ(shown(), (Shown{kCompletedTwo}));
    // The groups read again after the attach go to the chooser, which keeps
    // its choice.
    EXPECT_EQ(view->callsStartingWith("groups"), (std::vector<std::string>{"groups: 3"}));
    end();
    Sql sql = check();
    EXPECT_EQ(cards(sql), (Rows{{kNew1, "10"}, {kNew2, "10"}}));
}

// Ctrl+R after the server restarted: attaches again and reads the groups,
// one added meanwhile among them, without saying that it connects (the
// session was up).
TEST_F(MainPresenterServerTest, CtrlRAfterTheServerRestartedReloads) {
    MainPresenter& window = startUpThroughServer();
    check().exec("INSERT INTO STOKGRUP (KAYNO, ADI) VALUES (40, 'ACIK')");
    server.stop();
    server.start();

    view->calls.clear();
    const std::optional<std::vector<StockGroup>> groups = reload();
    EXPECT_TRUE(reports().empty()) << reports()[0].text;
    EXPECT_TRUE(window.session().isConnected());
    ASSERT_TRUE(groups);
    EXPECT_EQ(groups->size(), 4u);
    EXPECT_TRUE(view->callsStartingWith("status").empty());
}

// "Güncelle" while the server is down: attaching again fails and is reported
// as any error that ends a run; the tool does not try again by itself. Once
// the server is back, Ctrl+R connects and a run goes through.
TEST_F(MainPresenterServerTest, UpdateWhileTheServerIsDownReportsTheFailedAttach) {
    writeTwoNewProducts();
    MainPresenter& window = startUpThroughServer();
    server.stop();

    press();
    ASSERT_EQ(reports().size(), 1u);
    const std::string report = reports()[0].text;
    EXPECT_TRUE(startsWith(report, "Durmadan Önce Eklenen Ürün Adedi : 0\n")) << report;
    EXPECT_TRUE(contains(report, "Unable to complete network request")) << report;
    EXPECT_EQ(view->status, "İşlem Yarıda Kaldı");
    EXPECT_FALSE(window.session().isConnected());
    // The next press tries to connect: the server is still down.
    press();
    EXPECT_EQ(reports().size(), 2u);
    EXPECT_EQ(shown(), (Shown{kNoConnection}));

    server.start();
    reload();
    EXPECT_EQ(reports().size(), 2u);
    ASSERT_TRUE(window.session().isConnected());
    EXPECT_EQ(view->chosen, 30);
    press();
    EXPECT_EQ(shown().back(), kCompletedTwo);
}

// A login that the server refuses is told with how the password was
// obtained, then the server's own text; at the start and at Ctrl+R.
TEST_F(MainPresenterServerTest, RefusedLoginIsToldWithHowThePasswordWasObtained) {
    const std::string hint = loginRefusalHint(PasswordRead{PasswordRead::Outcome::Read, "yanlış", {}});
    MainPresenter& window = open(remote(), "yanlış");
    setLoginRefusalHint(hint);
    window.startUp();
    reload();
    ASSERT_EQ(reports().size(), 2u);
    for (const auto& report : reports()) {
        EXPECT_TRUE(startsWith(report.text, hint + '\n')) << report.text;
        EXPECT_TRUE(contains(report.text, "Your user name and password are not defined")) << report.text;
    }
    EXPECT_TRUE(startsWith(hint, "Kimlik Deposundan Okunan SYSDBA Şifresini Sunucu Kabul Etmedi"));
    EXPECT_TRUE(view->callsStartingWith("password").empty()) << "no request: nothing is asked";
    EXPECT_FALSE(window.session().isConnected());
}

// The passwords kept, and what keeping answers.
struct KeptPasswords {
    std::vector<std::string> kept;
    std::optional<std::string> problem;
    MainPresenter::PasswordRequest request(std::string firstLabel = {}) {
        return {[this](const std::string& password) {
                    kept.push_back(password);
                    return problem;
                },
                std::move(firstLabel)};
    }
};

// No password could be read and the server refuses the empty one: the
// start-up asks, again after a wrong answer, connects with the one the
// server accepts and keeps that one (only that one). A stored password that
// was refused is asked for with a label of its own first.
TEST_F(MainPresenterServerTest, RefusedLoginAsksUntilTheServerAcceptsAndKeepsIt) {
    for (const std::string& firstLabel : {std::string(), std::string("Depodaki Şifre Reddedildi:")}) {
        SCOPED_TRACE(firstLabel);
        KeptPasswords keeping;
        MainPresenter& window = open(remote(), "");
        setLoginRefusalHint(loginRefusalHint(PasswordRead{PasswordRead::Outcome::NotFound, {}, {}}));
        window.setPasswordRequest(keeping.request(firstLabel));
        view->passwords = {"yanlış", server.password()};
        window.startUp();

        EXPECT_TRUE(reports().empty()) << reports()[0].text;
        EXPECT_TRUE(shown().empty());
        EXPECT_EQ(view->callsStartingWith("password"),
                  (std::vector<std::string>{"password: " + (firstLabel.empty() ? kAskLabel : firstLabel),
                                            std::string("password: ") + kAgainLabel}));
        EXPECT_EQ(keeping.kept, (std::vector<std::string>{server.password()}));
        ASSERT_TRUE(window.session().isConnected());
        EXPECT_EQ(view->chosen, 30);
        EXPECT_EQ(view->status, "");
        EXPECT_FALSE(view->busy);
    }
}

// Cancel, at once or after a wrong answer: the refusal goes to the error
// report as without the dialog (how the password was obtained, then the
// server's text); nothing is kept. Ctrl+R then tries the password of before,
// and asks again when the server refuses it.
TEST_F(MainPresenterServerTest, CancelledPasswordDialogLeavesTheRefusalToTheErrorReport) {
    const std::string hint = loginRefusalHint(PasswordRead{PasswordRead::Outcome::NotFound, {}, {}});
    for (const std::deque<std::optional<std::string>>& answers :
         {std::deque<std::optional<std::string>>{std::nullopt},
          std::deque<std::optional<std::string>>{"yanlış", std::nullopt}}) {
        KeptPasswords keeping;
        MainPresenter& window = open(remote(), "");
        setLoginRefusalHint(hint);
        window.setPasswordRequest(keeping.request());
        view->passwords = answers;
        window.startUp();

        EXPECT_EQ(view->callsStartingWith("password").size(), answers.size());
        EXPECT_TRUE(keeping.kept.empty());
        ASSERT_EQ(reports().size(), 1u);
        EXPECT_TRUE(startsWith(reports()[0].text, hint + '\n')) << reports()[0].text;
        EXPECT_TRUE(contains(reports()[0].text, "Your user name and password are not defined"));
        EXPECT_FALSE(window.session().isConnected());
        EXPECT_EQ(window.session().database().settings().password, "");
        EXPECT_EQ(view->chosen, std::nullopt);

        view->calls.clear();
        view->passwords = {server.password()};
        ASSERT_TRUE(reload());
        EXPECT_EQ(view->callsStartingWith("password"),
                  (std::vector<std::string>{std::string("password: ") + kAskLabel}));
        EXPECT_EQ(keeping.kept, (std::vector<std::string>{server.password()}));
        EXPECT_EQ(reports().size(), 1u);
        EXPECT_TRUE(window.session().isConnected());
    }
}

// A password the server accepted but the credential store would not keep:
// the window is connected, and says so under "Dikkat" with the store's reason.
TEST_F(MainPresenterServerTest, PasswordThatCannotBeKeptIsToldAndTheWindowConnects) {
    KeptPasswords keeping;
    keeping.problem = "Depo kilitli";
    MainPresenter& window = open(remote(), "");
    window.setPasswordRequest(keeping.request());
    view->passwords = {server.password()};
    window.startUp();

    EXPECT_TRUE(reports().empty());
    EXPECT_EQ(shown(), (Shown{{"Şifre Kimlik Deposuna Kaydedilemedi\rDepo kilitli", "Dikkat"}}));
    EXPECT_TRUE(window.session().isConnected());
}

// Other failures of the start-up ask for nothing: a server that is down.
TEST_F(MainPresenterServerTest, PasswordIsAskedOnlyForARefusedLogin) {
    KeptPasswords keeping;
    server.stop();
    MainPresenter& window = open(remote(), "");
    window.setPasswordRequest(keeping.request());
    view->passwords = {server.password()};
    window.startUp();
    EXPECT_TRUE(view->callsStartingWith("password").empty());
    ASSERT_EQ(reports().size(), 1u);
    EXPECT_FALSE(window.session().isConnected());
}

// A stop request while the accepted password is being stored (the credential
// store may take its time, running events meanwhile): the window is busy
// then, so the start-up ends first, and the window closes after it.
TEST_F(MainPresenterServerTest, StopRequestWhileThePasswordIsStoredEndsTheProgramAfterTheStartUp) {
    MainPresenter& window = open(remote(), "");
    bool closedWhileStoring = false;
    bool busyWhileStoring = false;
    window.setPasswordRequest(MainPresenter::PasswordRequest{[&](const std::string&) {
                                                                 requestStop();
                                                                 busyWhileStoring = view->busy;
                                                                 view->handleEventsFor(
                                                                     2 * MainPresenter::kStopPollInterval);
                                                                 closedWhileStoring = view->closed;
                                                                 return std::optional<std::string>();
                                                             },
                                                             {}});
    view->passwords = {server.password()};
    window.startUp();
    EXPECT_TRUE(busyWhileStoring);
    EXPECT_FALSE(closedWhileStoring) << "the window closed in the middle of its start-up";
    EXPECT_TRUE(window.session().isConnected());
    view->handleEventsFor(2 * MainPresenter::kStopPollInterval);
    EXPECT_TRUE(view->closed) << "the stop request was lost";
}

} // namespace
} // namespace tesvira
