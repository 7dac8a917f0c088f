#include "presenter/MainPresenter.h"

#include "app/ErrorReport.h"
#include "app/GroupMemory.h"
#include "dbaccess/Error.h"
#include "import/FieldConversions.h"
#include "import/ImportRun.h"
#include "import/MessageBox.h"
#include "import/StopRequest.h"
#include "presenter/WorkerHost.h"

#include <algorithm>

namespace tesvira {
namespace {

const char* const kConnectingText = "Veritabanına Bağlanılıyor...";
const char* const kServerSilentText = "Sunucu Yanıt Vermiyor, Bekleniyor...";
const char* const kRunStoppedText = "İşlem Yarıda Kaldı";
const char* const kPasswordAskText = "Sunucu Veritabanının SYSDBA Şifresini İstiyor:";
const char* const kPasswordRefusedText = "Sunucu Bu Şifreyi Kabul Etmedi, Tekrar Giriniz:";
const char* const kPasswordNotKeptText = "Şifre Kimlik Deposuna Kaydedilemedi";
const char* const kNoConnectionText = "Database Bağlantısı Yok";
const char* const kCheckGroupText = "Bağlantı Kuruldu: Ürün Grubunu Kontrol Edip Güncelle'ye Tekrar Basınız";
const char* const kStopQuestionText = "Güncelleme Sürüyor, Durdurulsun Mu?";

std::string joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) {
        if (!text.empty()) text += '\n';
        text += line;
    }
    return text;
}

// Digits grouped by threes with a dot, as Turkish writes them: "12.345".
std::string turkishNumber(std::int64_t value) {
    const bool negative = value < 0;
    std::string digits =
        std::to_string(negative ? -static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value));
    for (int at = static_cast<int>(digits.size()) - 3; at > 0; at -= 3)
        digits.insert(static_cast<std::size_t>(at), 1, '.');
    return negative ? "-" + digits : digits;
}

} // namespace

std::string MainPresenter::countsText(std::int64_t lines, std::int64_t added) {
    return turkishNumber(lines) + " Satır, " + turkishNumber(added) + " Kart";
}

// While database work goes on in the worker thread: input to the window is
// swallowed (it keeps painting, but a click or a key neither reaches the
// chooser nor starts a second run), closing it is a stop request, and the
// server's silence is watched. Ends however the work ends.
class MainPresenter::BusyScope {
public:
    explicit BusyScope(MainPresenter& presenter) : presenter_(presenter), outermost_(!presenter.busy_) {
        if (!outermost_) return;
        presenter_.busy_ = true;
        presenter_.view_.setBusy(true);
    }
    ~BusyScope() {
        if (!outermost_) return;
        presenter_.showServerSilence(false);
        presenter_.view_.setBusy(false);
        presenter_.busy_ = false;
    }
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;

private:
    MainPresenter& presenter_;
    bool outermost_;
};

// A status while something goes on (connecting), the line empty again
// however it ends.
class MainPresenter::StatusDuring {
public:
    StatusDuring(MainPresenter& presenter, const char* text) : presenter_(presenter) { presenter_.setStatus(text); }
    ~StatusDuring() { presenter_.setStatus({}); }
    StatusDuring(const StatusDuring&) = delete;
    StatusDuring& operator=(const StatusDuring&) = delete;

private:
    MainPresenter& presenter_;
};

// While a run goes on: the progress bar shows. Ends however the run ends.
class MainPresenter::RunScope {
public:
    explicit RunScope(MainPresenter& presenter) : presenter_(presenter) {
        presenter_.running_ = true;
        presenter_.closedByRun_ = false;
        presenter_.stopAskedInWindow_ = false;
        presenter_.listNote_.clear();
        presenter_.view_.startCounts();
        presenter_.countsShown_.reset();
        // A run goes on until its end; a press meanwhile would do nothing.
        presenter_.view_.enableUpdate(false);
    }
    ~RunScope() {
        presenter_.view_.showProgress(std::nullopt);
        presenter_.view_.enableUpdate(true);
        presenter_.running_ = false;
    }
    RunScope(const RunScope&) = delete;
    RunScope& operator=(const RunScope&) = delete;

private:
    MainPresenter& presenter_;
};

MainPresenter::MainPresenter(WindowView& view, const FbClient& client, ConnectionSettings settings,
                             std::string listFolder)
    : view_(view), listFolder_(std::move(listFolder)), session_(client, std::move(settings)) {
    view_.repeat(kStopPollInterval, [this] { followStopRequest(); });
    view_.repeat(kServerWatchInterval, [this] { watchServer(); });
}

MainPresenter::~MainPresenter() {
    // The program's end: commit and detach, waiting for the server at most as
    // long as a stop does.
    stopDeadline_.arm();
    session_.close();
    stopDeadline_.cancel();
}

void MainPresenter::startUp() {
    const std::string problems = joined(settingsProblems_);
    if (!problems.empty() && databasePathUsable_) view_.messages().show(problems, "Dikkat");
    runReported(view_.errors(), [this, &problems] {
        // Without a database to attach to, the settings' problems say why.
        if (!databasePathUsable_ && !problems.empty()) throw Error(problems);
        connectAndPreset(false);
    });
}

void MainPresenter::readSettingsAgain() {
    if (!settingsSource_) return;
    const SettingsReading reading = settingsSource_();
    settingsProblems_ = reading.problems;
    databasePathUsable_ = reading.databasePathUsable;
    if (!databasePathUsable_) throw Error(joined(settingsProblems_));
    session_.database().setPath(reading.databasePath);
}

// Connects (the settings read again first when it reconnects after a
// failure), reads the groups and presets the chooser, the status line saying
// meanwhile that it connects.
void MainPresenter::connectAndPreset(bool settingsAgain) {
    if (settingsAgain) readSettingsAgain();
    {
        const StatusDuring connecting(*this, kConnectingText);
        connectBesideWindow([this] { session_.open(); });
        runBesideWindow([this] { databaseCreation_ = session_.catalogue().creationTime(); });
    }
    view_.showGroups(session_.groups());
    view_.setChosenGroup(presetGroup());
}

// The group of the last completed run on this database while it is still
// there with its key and name; else the first by name. An empty group table
// leaves the chooser without a choice, so that a run refuses instead of
// filing cards under a group that does not exist.
std::optional<std::int32_t> MainPresenter::presetGroup() const {
    if (groupMemory_) {
        const std::optional<StockGroup> last =
            groupMemory_->lastGroup(session_.database().settings().databasePath, databaseCreation_);
        for (const StockGroup& group : session_.groups()) {
            if (last && group.key == last->key && group.name == last->name) return group.key;
        }
    }
    return session_.firstGroupKey();
}

void MainPresenter::rememberGroup(std::int32_t key) {
    if (!groupMemory_ || databaseCreation_.empty()) return;
    for (const StockGroup& group : session_.groups()) {
        if (group.key != key) continue;
        groupMemory_->remember(session_.database().settings().databasePath, databaseCreation_, group);
        return;
    }
}

// The view's message box as the run shows its boxes through it, counted
// while each waits for the user (on the window's thread).
class MainPresenter::RunBoxes final : public MessageBox {
public:
    explicit RunBoxes(MainPresenter& presenter) : presenter_(presenter) {}
    void show(const std::string& text, const std::string& title) override {
        struct Open {
            int& count;
            explicit Open(int& c) : count(++c) {}
            ~Open() { --count; }
        } open(presenter_.runBoxesOpen_);
        presenter_.view_.messages().show(text, title);
    }

private:
    MainPresenter& presenter_;
};

void MainPresenter::startImport() {
    if (busy_) return;
    if (!session_.isConnected()) {
        // Connected now, the chooser shows the group that a press would
        // use; the run waits for the user to look at it and press again.
        if (runReported(view_.errors(), [this] { connectAndPreset(true); })) {
            setStatus(kCheckGroupText);
        } else {
            view_.messages().show(kNoConnectionText, "Hata");
        }
        return;
    }
    runReported(view_.errors(), [this] {
        RunScope scope(*this);
        const RegionalSettings regional = RegionalSettings::forList(listDateOrder_);
        RunBoxes boxes(*this);
        WorkerHost host(view_, *this, boxes, [this] { showServerSilence(false); });
        ImportRun importRun(session_, host, host, regional, currentYear());
        importRun.setListFolder(listFolder_);
        importRun.setListFolderShown(listFolderShown_);
        std::optional<std::int32_t> group = view_.chosenGroup();
        ImportRun::Outcome outcome = ImportRun::Outcome::Refused;
        // Should the program end at the stop deadline, the journal says where.
        const StopDeadline::ActionScope deadlineRow(stopDeadline_, [&importRun] { importRun.endAtDeadline(); });
        try {
            runBesideWindow([&] {
                try {
                    outcome = importRun.run(group);
                    return;
                } catch (const DbError& error) {
                    // A connection that was lost before the run added
                    // anything: attach again once and go on from the top of
                    // the list. After cards were added, the run's end is
                    // reported with their count; the next press attaches
                    // again.
                    if (!error.connectionLost() || importRun.count() > 0) throw;
                }
                reconnect(host);
                host.onWindow([&] { group = view_.chosenGroup(); });
                outcome = importRun.run(group);
            });
        } catch (...) {
            if (stopQuestionOpen_) view_.closeStopQuestion();
            // The error that ended the run is told with the count of cards
            // the run had added.
            setStatus(kRunStoppedText);
            reportCurrentException(view_.errors(),
                                   "Durmadan Önce Eklenen Ürün Adedi : " + std::to_string(importRun.count()) + "\r\n");
            return;
        }
        if (stopQuestionOpen_) view_.closeStopQuestion();
        if (outcome == ImportRun::Outcome::Completed && group) rememberGroup(*group);
        if (outcome == ImportRun::Outcome::Stopped) {
            // The run has finished its line and committed; the program ends.
            if (stopAskedInWindow_ && !stopSignal()) {
                // The user asked for it here: the box waits for them, and
                // the stop is done.
                stopDeadline_.cancel();
                clearStopRequest();
                view_.messages().show(ImportRun::stoppedMessage(importRun.count()), "Bilgi");
            }
            closeForRun();
        }
    });
}

void MainPresenter::runBesideWindow(const std::function<void()>& work) {
    BusyScope busy(*this);
    runBesideEvents(view_, work);
}

void MainPresenter::connectBesideWindow(const std::function<void()>& connect) {
    try {
        runBesideWindow(connect);
    } catch (const DbError& error) {
        if (!passwordRequest_ || !error.loginRefused() || !openWithAskedPassword()) throw;
    }
}

bool MainPresenter::openWithAskedPassword() {
    Database& database = session_.database();
    const std::string before = database.settings().password;
    std::string label = passwordRequest_->firstLabel.empty() ? kPasswordAskText : passwordRequest_->firstLabel;
    for (;;) {
        std::optional<std::string> password = view_.askPassword(label);
        if (!password) {
            database.setPassword(before);
            return false;
        }
        database.setPassword(*password);
        try {
            runBesideWindow([this] { session_.open(); });
        } catch (const DbError& error) {
            if (!error.loginRefused()) throw;
            label = kPasswordRefusedText;
            continue;
        }
        if (passwordRequest_->keep) {
            // The credential store may take its time (its own unlock
            // prompt); meanwhile the window is busy as during any database
            // work, so that a stop request waits for the start-up's end.
            std::optional<std::string> problem;
            {
                BusyScope busy(*this);
                problem = passwordRequest_->keep(*password);
            }
            if (problem) view_.messages().show(std::string(kPasswordNotKeptText) + "\r" + *problem, "Dikkat");
        }
        return true;
    }
}

// Connects again after the connection was lost and gives the chooser the
// groups read (it keeps its choice when that group is still there).
void MainPresenter::reconnect(WorkerHost& host) {
    session_.reconnect();
    host.onWindow([this] { view_.showGroups(session_.groups()); });
}

// Called every kStopPollInterval, also while a run or a message box handles
// events, so it never acts in the middle of a line: it confirms open boxes,
// which only lets the code that showed them go on, and closes the window only
// when no run is under way (a run stops by itself between lines).
void MainPresenter::followStopRequest() {
    if (stopPollEnded_ || !stopRequested()) return;
    if (busy_ && (runBoxesOpen_ == 0 || stopSignal())) stopDeadline_.arm();
    // A stop the user asked for here leaves the boxes to the user.
    const bool confirmed = stopSignal() && view_.confirmOpenBoxes();
    // The code that waited for a box goes on first; the window closes at a
    // later look, once nothing waits any more.
    if (confirmed || busy_) return;
    if (view_.close()) stopPollEnded_ = true;
}

std::vector<StockGroup> MainPresenter::reloadGroups() {
    std::optional<StatusDuring> connecting;
    if (!session_.isConnected()) {
        // A path fixed in tesvira.ini meanwhile is used.
        readSettingsAgain();
        connecting.emplace(*this, kConnectingText);
    }
    // A login refused with no password read (the start-up's dialog was
    // cancelled) asks for it again, as at the start-up.
    connectBesideWindow([this] {
        try {
            session_.readGroups();
            return;
        } catch (const DbError& error) {
            if (error.connectionLost()) {
                session_.reconnect();
                return;
            }
        } catch (...) {
        }
        session_.readGroups();
    });
    if (connecting) runBesideWindow([this] { databaseCreation_ = session_.catalogue().creationTime(); });
    return session_.groups();
}

bool MainPresenter::closeRequested() {
    if (!busy_ || closedByRun_) return true;
    if (running_) {
        // The question does not wait in a loop of its own: the run goes on
        // meanwhile, and its own boxes may come; a run that ends closes it.
        if (stopQuestionOpen_ || stopRequested()) return false;
        stopQuestionOpen_ = true;
        view_.askToStop("Dikkat", kStopQuestionText);
        return false;
    }
    requestStop();
    stopDeadline_.arm();
    return false;
}

void MainPresenter::stopAnswered(bool yes) {
    stopQuestionOpen_ = false;
    if (!yes || !running_) return;
    stopAskedInWindow_ = true;
    requestStop();
    // Asked while one of the run's boxes waits for the user: the deadline
    // counts from its OK on (followStopRequest).
    if (runBoxesOpen_ == 0) stopDeadline_.arm();
}

void MainPresenter::setStatus(const std::string& text) {
    statusText_ = text;
    showStatus();
}

void MainPresenter::showStatus() {
    std::string text = serverSilent_ ? std::string(kServerSilentText) : statusText_;
    if (!serverSilent_ && !listNote_.empty() && !text.empty()) text += " (" + listNote_ + ")";
    view_.showStatus(text);
}

// Named after the status while the run goes on.
void MainPresenter::readingListNamed(const std::string& fileName) {
    listNote_ = "Liste: " + fileName;
    showStatus();
}

void MainPresenter::closeMainWindow() { closeForRun(); }

void MainPresenter::closeForRun() {
    closedByRun_ = true;
    view_.close();
}

// The last line is always reported, so the bar and the counts end full under
// the final message.
void MainPresenter::reportProgress(const RunProgress& progress) {
    const std::uint64_t done = std::min(progress.bytesRead, progress.totalBytes);
    view_.showProgress(progress.totalBytes == 0 ? 0 : static_cast<int>(done * kProgressSteps / progress.totalBytes));
    const bool lastLine = progress.finished || progress.bytesRead >= progress.totalBytes;
    const auto now = std::chrono::steady_clock::now();
    if (lastLine || !countsShown_ || now - *countsShown_ >= kCountsInterval) {
        countsShown_ = now;
        view_.showCounts(countsText(progress.lines, progress.added));
        showStatus();
    }
}

void MainPresenter::watchServer() {
    if (!busy_) return;
    showServerSilence(session_.database().client().currentCallDuration() >= serverSilence_);
}

void MainPresenter::showServerSilence(bool silent) {
    if (silent == serverSilent_) return;
    serverSilent_ = silent;
    showStatus();
}

} // namespace tesvira
