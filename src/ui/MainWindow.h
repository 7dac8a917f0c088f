#pragma once

#include "dbaccess/Catalogue.h"
#include "dbaccess/Database.h"
#include "dbaccess/Transaction.h"
#include "import/ImportHost.h"
#include "import/RegionalSettings.h"
#include "ui/ScreenMessageBox.h"

#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>

#include <chrono>
#include <optional>
#include <string>

class QLabel;
class QProgressBar;
class QPushButton;

namespace tesvira {

class LookupComboBox;

// The tool's one window (Form1). It explains the tool, lets the user choose
// the stock group of new cards, starts the import run with "Güncelle" and
// shows its progress. It owns the connection, the transaction and the
// catalogue statements for its whole life; destroying it commits an active
// transaction and detaches.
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
class TForm1 : public QWidget, public ImportHost {
    Q_OBJECT
public:
    static constexpr int kClientWidth = 441;
    static constexpr int kClientHeight = 285;
    static constexpr std::chrono::milliseconds kStopPollInterval{150};
    // The explanation of Label2: seven lines joined by CR LF, each keeping its
    // trailing space.
    static const QString& explanation();

    // listPath: the stock list to read instead of KAMUSTOK.TXT beside the
    // executable.
    TForm1(const FbClient& client, ConnectionSettings settings, MessageBox* messages = nullptr,
           std::optional<std::string> listPath = std::nullopt, QWidget* parent = nullptr);
    ~TForm1() override;

    // Start-up: connects, opens the group list and presets the chooser to its
    // first group. An error skips the rest and goes to the error report; the
    // window can open anyway.
    void FormCreate();
    // "Güncelle": the import run with this window as its host.
    void Button1Click();
    // Order of the list's dates for the runs from now on, overriding the
    // desktop's regional order; none: the regional order.
    void setListDateOrder(std::optional<RegionalSettings::DateOrder> order) { listDateOrder_ = order; }

    // The import run's host.
    std::optional<std::int32_t> ChosenGroup() override;
    void SetStatus(const std::string& text) override;
    void HandlePendingEvents() override;
    void CloseMainWindow() override;
    void ReportProgress(std::uint64_t bytesRead, std::uint64_t totalBytes) override;

    Database& database() noexcept { return IBDB; }
    Transaction& transaction() noexcept { return IBTR; }
    Catalogue& catalogue() noexcept { return catalogue_; }
    // True while an import run goes on.
    bool isRunning() const noexcept { return running_; }

    QLabel* Label2 = nullptr;
    QLabel* Label17 = nullptr;
    LookupComboBox* DBLCSTOKGRUP = nullptr;
    QLabel* Label1 = nullptr;
    QProgressBar* Progress = nullptr;
    QPushButton* Button1 = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    class RunScope;

    void buildControls();
    void reloadGroups();
    void followStopRequest();
    MessageBox& messages() noexcept { return messages_ ? *messages_ : screenMessages_; }

    ScreenMessageBox screenMessages_;
    MessageBox* messages_;
    std::optional<std::string> listPath_;
    std::optional<RegionalSettings::DateOrder> listDateOrder_;
    // Declared in this order so that they go in the reverse one at the end:
    // statements, transaction (committed), connection (detached).
    Database IBDB;
    Transaction IBTR;
    Catalogue catalogue_;

    bool running_ = false;
    bool closedByRun_ = false;
    bool centred_ = false;
    QElapsedTimer progressClock_;
    QTimer stopPoll_;
};

} // namespace tesvira
