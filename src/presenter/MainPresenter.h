#pragma once

#include "dbaccess/Session.h"
#include "import/ImportHost.h"
#include "import/RegionalSettings.h"
#include "import/StopDeadline.h"
#include "presenter/WindowView.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tesvira {

class GroupMemory;
class WorkerHost;

// The decisions of the tool's one window, whatever toolkit draws it (the view,
// WindowView.h): it holds the tool's session on the database for its whole
// life; destroying it ends the session (Session::close(): an active
// transaction committed, the database detached), waiting for the server at
// most stopDeadline().
//
// The database work of the start-up, of Ctrl+R and of a run goes on in a
// worker thread while the window's thread keeps handling events: the window
// keeps painting, and input to it is swallowed until the work is done. The
// run's calls to its host and its message boxes are carried out on the
// window's thread, and the run waits for each (a box until its OK). When a
// call into the database client has had no answer for serverSilence(), the
// status line says that the server does not answer, until it does.
//
// Messages go to the view's message box; errors that escape an action go to
// the view's error report. An error that ends a run leaves the status line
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
// not end within stopDeadline() of the request, the program ends anyway; a
// stop asked in the window while one of the run's boxes waits for its OK
// counts that time from the OK (the user may read as long as they like).
class MainPresenter : public ImportHost {
public:
    static constexpr std::chrono::milliseconds kStopPollInterval{150};
    static constexpr std::chrono::milliseconds kServerWatchInterval{250};
    // How long a call into the database client may go without an answer
    // before the status line says that the server does not answer, unless
    // set otherwise (setServerSilence).
    static constexpr std::chrono::milliseconds kServerSilence{10000};
    // The counts in the status row change at most this often during a run
    // (always for the last line).
    static constexpr std::chrono::milliseconds kCountsInterval{250};
    static constexpr int kProgressSteps = 1000;

    // listFolder: the folder of the list, KAMUSTOK.TXT (the program's). The
    // view must outlive the presenter; its repeat() is called here.
    MainPresenter(WindowView& view, const FbClient& client, ConnectionSettings settings, std::string listFolder);
    ~MainPresenter() override;
    MainPresenter(const MainPresenter&) = delete;
    MainPresenter& operator=(const MainPresenter&) = delete;

    // Problems found in the settings file (Settings::problems), shown once by
    // startUp(), and whether the settings gave a database path to use:
    // without one, the problems are the start-up's error.
    void setSettingsProblems(std::vector<std::string> problems, bool databasePathUsable = true) {
        settingsProblems_ = std::move(problems);
        databasePathUsable_ = databasePathUsable;
    }

    // With a request set, a login that the server refuses (at the start-up,
    // at a Ctrl+R or a "Güncelle" that connect again) asks for the password
    // (the view's dialog) and connects with the answer, again while the
    // server refuses it; the one it accepts is kept, and a failure to keep it
    // is shown under "Dikkat". Cancel leaves the first refusal to the error
    // report, as without a request.
    struct PasswordRequest {
        // Keeps a password that the server accepted; the reason (Turkish)
        // when it could not. Empty: nothing is kept.
        std::function<std::optional<std::string>(const std::string& password)> keep;
        // The first question's label; empty: the server asks for the
        // password (kPasswordAskText). When a stored password was refused,
        // it says so.
        std::string firstLabel;
    };
    void setPasswordRequest(std::optional<PasswordRequest> request) { passwordRequest_ = std::move(request); }
    // The folder that the list must be in, named on a second line when the
    // list is missing (ImportRun::setListFolderShown); empty: not named.
    void setListFolderShown(std::string folder) { listFolderShown_ = std::move(folder); }
    // How long the presenter waits for a server that does not answer: before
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
        std::vector<std::string> problems;
    };
    void setSettingsSource(std::function<SettingsReading()> source) { settingsSource_ = std::move(source); }
    // Where the group of the last completed run per database is kept, to
    // preset the chooser to it (app/GroupMemory.h); nullptr: the first group
    // by name is always the preset. Must outlive the presenter.
    void setGroupMemory(GroupMemory* memory) { groupMemory_ = memory; }
    // Order of the list's dates for the runs from now on, overriding the
    // desktop's regional order; none: the regional order.
    void setListDateOrder(std::optional<RegionalSettings::DateOrder> order) { listDateOrder_ = order; }

    // Start-up: shows the settings' problems under "Dikkat" (unless they
    // leave no database path to use: then they are the start-up's error),
    // then connects, reads the groups and presets the chooser: to the group
    // of the last completed run on this database while it is still there
    // with its key and name (setGroupMemory), else to the first one by name.
    // The status line says meanwhile that it connects. An error skips the
    // rest and goes to the error report; the window can open anyway. Show
    // the window first, so that the user sees it connect.
    void startUp();
    // "Güncelle": the import run into the chooser's group, with this
    // presenter as its host. Without a connection it first connects as
    // Ctrl+R does and presets the chooser as at the start-up, and the run
    // does not start: the status line asks the user to check the group and
    // press again, so that no card goes into a group the user did not see.
    // When that fails, the error report says why, then "Database Bağlantısı
    // Yok" under "Hata". The button is disabled while the run goes on.
    void startImport();
    // Ctrl+R in the chooser: the groups anew from the database. Reading them
    // connects first when the connection is down. Should the connection turn
    // out to be lost, it is made again once; should the reading fail
    // otherwise, it is tried once more. What fails then is raised.
    std::vector<StockGroup> reloadGroups();
    // The window is to close (its close button, the desktop): whether it may
    // now. During a run it asks first whether to stop it; during other
    // database work (the start-up, Ctrl+R) it asks that work to stop. The
    // window closes once it has.
    bool closeRequested();
    // The user's answer to the stop question (yes: stop the run).
    void stopAnswered(bool yes);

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

    // "12.345 Satır, 678 Kart": the run's counts as the status row shows them.
    static std::string countsText(std::int64_t lines, std::int64_t added);

private:
    class BusyScope;
    class RunScope;
    class StatusDuring;
    class RunBoxes;
    friend class WorkerHost;

    void connectAndPreset(bool readSettingsAgain);
    void readSettingsAgain();
    std::optional<std::int32_t> presetGroup() const;
    void rememberGroup(std::int32_t key);
    void followStopRequest();
    // Runs work in a worker thread while the window's thread handles events,
    // and returns when the work is done, raising what it raised; the window
    // busy meanwhile.
    void runBesideWindow(const std::function<void()>& work);
    // Runs connect beside the window. A login that the server refuses asks
    // for the password when there is a request; what fails in the end is
    // raised.
    void connectBesideWindow(const std::function<void()>& connect);
    // Asks for the password until the server accepts one (true) or the user
    // cancels (false, the password as it was before).
    bool openWithAskedPassword();
    void reconnect(WorkerHost& host);
    void watchServer();
    void showServerSilence(bool silent);
    // The status as last set (or the server's silence), the list's name
    // after it while the run reads a list of another name.
    void showStatus();
    // Closes the window for the run (closeMainWindow, a stopped run).
    void closeForRun();

    WindowView& view_;
    std::string listFolder_;
    std::optional<RegionalSettings::DateOrder> listDateOrder_;
    Session session_;

    std::vector<std::string> settingsProblems_;
    bool databasePathUsable_ = true;
    std::optional<PasswordRequest> passwordRequest_;
    std::string listFolderShown_;
    std::function<SettingsReading()> settingsSource_;
    GroupMemory* groupMemory_ = nullptr;
    // When the connected database was created (Catalogue::creationTime).
    std::string databaseCreation_;

    bool busy_ = false;
    bool running_ = false;
    bool closedByRun_ = false;
    // The status line's text as last set, and whether the line shows the
    // server's silence instead.
    std::string statusText_;
    bool serverSilent_ = false;
    std::chrono::milliseconds serverSilence_ = kServerSilence;
    // The list's name when it is not KAMUSTOK.TXT, said after the status.
    std::string listNote_;
    std::optional<std::chrono::steady_clock::time_point> countsShown_;
    bool stopQuestionOpen_ = false;
    // The user asked in the window to stop the run in progress.
    bool stopAskedInWindow_ = false;
    // How many of the run's boxes wait for the user's OK now: meanwhile the
    // stop deadline waits for them too, unless a signal asked (it confirms
    // them).
    int runBoxesOpen_ = 0;
    bool stopPollEnded_ = false;
    StopDeadline stopDeadline_;
};

} // namespace tesvira
