#pragma once

#include "dbaccess/Session.h"
#include "import/ImportHost.h"
#include "import/RegionalSettings.h"
#include "ui/ScreenMessageBox.h"

#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

class QLabel;
class QProgressBar;
class QPushButton;

namespace tesvira {

class GroupChooser;

// The tool's one window. It explains the tool, lets the user choose the stock
// group of new cards, starts the import run with "Güncelle" and shows its
// progress. It holds the tool's session on the database for its whole life;
// destroying it ends the session (Session::close(): an active transaction
// committed, the database detached).
//
// Messages of the run go to the given message box (nullptr: on the screen);
// errors that escape a handler go to the general error report
// (currentErrorReporter()).
//
// A stop request (a signal, see import/StopRequest.h) is looked for every
// kStopPollInterval: a message box open at that moment closes as if its OK
// was pressed; a run finishes its line and stops, then the window closes;
// without a run the window closes at once. Closing the window ends the
// program as usual.
class MainWindow : public QWidget, public ImportHost {
    Q_OBJECT
public:
    static constexpr int kClientWidth = 441;
    static constexpr int kClientHeight = 285;
    static constexpr std::chrono::milliseconds kStopPollInterval{150};
    // The explanation in the notice label: seven lines joined by CR LF, each
    // keeping its trailing space.
    static const QString& explanation();

    // listPath: the stock list to read instead of KAMUSTOK.TXT beside the
    // executable.
    MainWindow(const FbClient& client, ConnectionSettings settings, MessageBox* messages = nullptr,
               std::optional<std::string> listPath = std::nullopt, QWidget* parent = nullptr);
    ~MainWindow() override;

    // Start-up: connects, reads the groups and presets the chooser to the
    // first one. An error skips the rest and goes to the error report; the
    // window can open anyway.
    void startUp();
    // "Güncelle": the import run into the chooser's group, with this window
    // as its host.
    void startImport();
    // Order of the list's dates for the runs from now on, overriding the
    // desktop's regional order; none: the regional order.
    void setListDateOrder(std::optional<RegionalSettings::DateOrder> order) { listDateOrder_ = order; }

    // The import run's host.
    void setStatus(const std::string& text) override;
    void handlePendingEvents() override;
    void closeMainWindow() override;
    void reportProgress(std::uint64_t bytesRead, std::uint64_t totalBytes) override;

    Session& session() noexcept { return session_; }
    // True while an import run goes on.
    bool isRunning() const noexcept { return running_; }

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    class RunScope;

    void buildControls();
    std::vector<StockGroup> reloadGroups();
    void followStopRequest();
    MessageBox& messages() noexcept { return messages_ ? *messages_ : screenMessages_; }

    // The controls, top to bottom; tests find them by their object names.
    QLabel* noticeLabel_ = nullptr;
    QLabel* groupLabel_ = nullptr;
    GroupChooser* groupChooser_ = nullptr;
    QLabel* statusLabel_ = nullptr;
    QProgressBar* progressBar_ = nullptr;
    QPushButton* updateButton_ = nullptr;

    ScreenMessageBox screenMessages_;
    MessageBox* messages_;
    std::optional<std::string> listPath_;
    std::optional<RegionalSettings::DateOrder> listDateOrder_;
    Session session_;

    bool running_ = false;
    bool closedByRun_ = false;
    bool centred_ = false;
    QElapsedTimer progressClock_;
    QTimer stopPoll_;
};

} // namespace tesvira
