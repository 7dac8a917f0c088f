#pragma once

#include "dbaccess/Session.h"
#include "import/ImportHost.h"
#include "import/RegionalSettings.h"
#include "import/StopDeadline.h"
#include "ui/ScreenMessageBox.h"

#include <QElapsedTimer>
#include <QMessageBox>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <QWidget>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class QLabel;
class QProgressBar;
class QPushButton;

namespace tesvira {

class GroupChooser;
class GroupMemory;
class WorkerHost;

// The tool's one window. It explains the tool, lets the user choose the stock
// group of new cards, starts the import run with "Güncelle" and shows its
// progress. It holds the tool's session on the database for its whole life;
// destroying it ends the session (Session::close(): an active transaction
// committed, the database detached).
//
// The database work of the start-up, of Ctrl+R and of a run goes on in a
// worker thread while the window's thread keeps handling events: the window
// keeps painting, and input to it is swallowed until the work is done. The
// run's calls to its host and its message boxes are carried out on the
// window's thread, and the run waits for each (a box until its OK). When a
// call into the database client has had no answer for serverSilence(), the
// status line says that the server does not answer, until it does.
//
// Messages of the run go to the given message box (nullptr: on the screen);
// errors that escape a handler go to the general error report
// (currentErrorReporter()). An error that ends a run leaves the status line
// saying that the run stopped, and its report tells how many cards the run
// had added. An action ("Güncelle", Ctrl+R) that meets a connection that is
// lost attaches again once (Session::reconnect()) and goes on.
//
// A stop request (a signal, see import/StopRequest.h, or closing the window
// while the database work goes on) is looked for every kStopPollInterval: a
// run finishes its line and stops, then the window closes; without a run the
// window closes at once. For a signal, a message box open at that moment
// closes as if its OK was pressed. Closing the window during a run first
// asks whether to stop it (No the default; a signal meanwhile means Yes, and
// a run that ends meanwhile closes the question); after Yes, once the run
// has stopped, one box under "Bilgi" tells how many cards it added and that
// a later run adds the rest, then the program ends. Should the database work
// not end within stopDeadline() of the request, the program ends
// anyway; so does the program's end when committing and detaching take
// longer than that.
class MainWindow : public QWidget, public ImportHost {
    Q_OBJECT
public:
    static constexpr int kClientWidth = 441;
    static constexpr int kClientHeight = 285;
    static constexpr std::chrono::milliseconds kStopPollInterval{150};
    // How long a call into the database client may go without an answer
    // before the status line says that the server does not answer, unless
    // set otherwise (setServerSilence).
    static constexpr std::chrono::milliseconds kServerSilence{10000};
    // The explanation in the notice label: seven lines joined by CR LF, each
    // keeping its trailing space.
    static const QString& explanation();

    // listFolder: the folder of the list, KAMUSTOK.TXT (the program's).
    MainWindow(const FbClient& client, ConnectionSettings settings, std::string listFolder,
               MessageBox* messages = nullptr, QWidget* parent = nullptr);
    ~MainWindow() override;

    // Problems found in the settings file (Settings::problems), shown once by
    // startUp(), and whether the settings gave a database path to use:
    // without one, the problems are the start-up's error.
    void setSettingsProblems(QStringList problems, bool databasePathUsable = true) {
        settingsProblems_ = std::move(problems);
        databasePathUsable_ = databasePathUsable;
    }

    // How the window gets a password from the user when the server refuses
    // the login and none could be read from the credential store.
    struct PasswordRequest {
        // Asks for the password, saying why with label; nothing when the
        // user cancels. The answer is never logged or shown.
        std::function<std::optional<std::string>(const QString& label)> ask;
        // Keeps a password that the server accepted; the reason (Turkish)
        // when it could not.
        std::function<std::optional<QString>(const std::string& password)> keep;
        // The first question's label; empty: the server asks for the
        // password (kPasswordAskText). When a stored password was refused,
        // it says so.
        QString firstLabel;
    };
    // With a request set, a login that the server refuses (at the start-up,
    // at a Ctrl+R or a "Güncelle" that connect again) asks for the password
    // and connects with the answer, again while the server refuses it; the
    // one it accepts is kept, and a failure to keep it is shown under
    // "Dikkat". Cancel leaves the first refusal to the error report, as
    // without a request.
    void setPasswordRequest(PasswordRequest request) { passwordRequest_ = std::move(request); }
    // The folder that the list must be in, named on a second line when the
    // list is missing (ImportRun::setListFolderShown); empty: not named.
    void setListFolderShown(std::string folder) { listFolderShown_ = std::move(folder); }

    // How long the window waits for a server that does not answer: before
    // the status line says so (kServerSilence), and, after a stop request or
    // at the program's end, before the program ends anyway
    // (StopDeadline::kLimit). Shorter ones are for the tests; a stop deadline
    // already counting keeps its own.
    void setServerSilence(std::chrono::milliseconds limit) { serverSilence_ = limit; }
    std::chrono::milliseconds serverSilence() const noexcept { return serverSilence_; }
    void setStopDeadline(std::chrono::milliseconds limit) { stopDeadline_.setLimit(limit); }
    std::chrono::milliseconds stopDeadline() const { return stopDeadline_.limit(); }
    // The settings as tesvira.ini gives them now: read again before the
    // window connects again after it could not (Ctrl+R, "Güncelle"), so that
    // a path fixed meanwhile is used. Without a source, the start's stay.
    struct SettingsReading {
        std::string databasePath;
        bool databasePathUsable = false;
        QStringList problems;
    };
    void setSettingsSource(std::function<SettingsReading()> source) { settingsSource_ = std::move(source); }
    // Where the group of the last completed run per database is kept, to
    // preset the chooser to it (app/GroupMemory.h); nullptr: the first
    // group by name is always the preset. Must outlive the window.
    void setGroupMemory(GroupMemory* memory) { groupMemory_ = memory; }

    // Start-up: shows the settings' problems under "Dikkat" (unless they
    // leave no database path to use: then they are the start-up's error),
    // then connects, reads the groups and presets the chooser: to the group
    // of the last completed run on this database while it is still there
    // with its key and name (setGroupMemory), else to the first one by name.
    // The status line says meanwhile that it connects. An error skips the
    // rest and goes to the error report; the window can open anyway. Show
    // the window first, so that the user sees it connect.
    void startUp();
    // "Güncelle": the import run into the chooser's group, with this window
    // as its host. Without a connection it first connects as Ctrl+R does and
    // presets the chooser as at the start-up, and the run does not start:
    // the status line asks the user to check the group and press again, so
    // that no card goes into a group the user did not see. When that fails,
    // the error report says why, then "Database Bağlantısı Yok" under
    // "Hata". The button is disabled while the run goes on.
    void startImport();
    // Order of the list's dates for the runs from now on, overriding the
    // desktop's regional order; none: the regional order.
    void setListDateOrder(std::optional<RegionalSettings::DateOrder> order) { listDateOrder_ = order; }

    // The import run's host.
    void setStatus(const std::string& text) override;
    void readingListNamed(const std::string& fileName) override;
    void closeMainWindow() override;
    void reportProgress(const RunProgress& progress) override;

    Session& session() noexcept { return session_; }
    // True while an import run goes on.
    bool isRunning() const noexcept { return running_; }
    // True while database work goes on in the worker thread (start-up,
    // Ctrl+R, a run).
    bool isBusy() const noexcept { return busy_; }

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    class BusyScope;
    class RunScope;
    class StatusDuring;

    void buildControls();
    std::vector<StockGroup> reloadGroups();
    // Connects (the settings read again first when it reconnects after a
    // failure), reads the groups and presets the chooser, the status line
    // saying meanwhile that it connects.
    void connectAndPreset(bool readSettingsAgain);
    // A database path fixed in tesvira.ini since the last attempt is used;
    // without a usable one, the settings' problems are raised.
    void readSettingsAgain();
    std::optional<std::int32_t> presetGroup() const;
    void rememberGroup(std::int32_t key);
    // Closing the window during a run asks first whether to stop it.
    void askToStop();
    void closeStopQuestion();
    void followStopRequest();
    MessageBox& messages() noexcept { return messages_ ? *messages_ : screenMessages_; }
    // Runs work in a worker thread while this thread handles events, and
    // returns when the work is done, raising what it raised.
    // (DatabaseWorker), the window busy meanwhile.
    void runBesideWindow(const std::function<void()>& work);
    // Runs connect beside the window (start-up, Ctrl+R). A login that the
    // server refuses asks for the password (passwordRequest_) when there is
    // a request; what fails in the end is raised, a refused login with the
    // login refusal hint before the server's text.
    void connectBesideWindow(const std::function<void()>& connect);
    // Asks for the password until the server accepts one (true) or the user
    // cancels (false, the password as it was before).
    bool openWithAskedPassword();
    // Connects again after the connection was lost and gives the chooser the
    // groups read (it keeps its choice when that group is still there).
    void reconnect(WorkerHost& host);
    void watchServer();
    void showServerSilence(bool silent);
    // The status as last set (or the server's silence), the list's name
    // after it while the run reads a list of another name, wrapped in the
    // status row beside the run's counts.
    void showStatus();

    // The controls, top to bottom; tests find them by their object names.
    QLabel* noticeLabel_ = nullptr;
    QLabel* groupLabel_ = nullptr;
    GroupChooser* groupChooser_ = nullptr;
    QLabel* statusLabel_ = nullptr;
    QLabel* countsLabel_ = nullptr;
    QProgressBar* progressBar_ = nullptr;
    QPushButton* updateButton_ = nullptr;

    ScreenMessageBox screenMessages_;
    MessageBox* messages_;
    std::string listFolder_;
    std::optional<RegionalSettings::DateOrder> listDateOrder_;
    Session session_;

    QStringList settingsProblems_;
    bool databasePathUsable_ = true;
    PasswordRequest passwordRequest_;
    std::string listFolderShown_;
    std::function<SettingsReading()> settingsSource_;
    GroupMemory* groupMemory_ = nullptr;
    // When the connected database was created (Catalogue::creationTime).
    std::string databaseCreation_;

    bool busy_ = false;
    bool running_ = false;
    bool closedByRun_ = false;
    bool centred_ = false;
    // The status line's text as last set, and whether the line shows the
    // server's silence instead.
    QString statusText_;
    bool serverSilent_ = false;
    std::chrono::milliseconds serverSilence_ = kServerSilence;
    // The list's name when it is not KAMUSTOK.TXT, said after the status.
    QString listNote_;
    QElapsedTimer countsShown_;
    QPointer<QMessageBox> stopQuestion_;
    // The user asked in the window to stop the run in progress.
    bool stopAskedInWindow_ = false;
    QTimer stopPoll_;
    QTimer serverWatch_;
    StopDeadline stopDeadline_;
};

} // namespace tesvira
