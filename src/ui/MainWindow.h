#pragma once

#include "presenter/MainPresenter.h"
#include "presenter/WindowView.h"
#include "ui/ScreenMessageBox.h"

#include <QMessageBox>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;

namespace tesvira {

class GroupChooser;
class GroupMemory;

// The tool's one window on Qt: it explains the tool, lets the user choose the
// stock group of new cards, starts the import run with "Güncelle" and shows
// its progress. What it does is decided by its presenter
// (presenter/MainPresenter.h, which holds the session and runs the database
// work beside the window); the window is its view: widgets, the status row's
// layout, the boxes and dialogs, and Qt's thread and timers.
//
// Messages go to the given message box (nullptr: on the screen); errors that
// escape a handler go to the general error report (currentErrorReporter()).
// Input to the window is swallowed while the presenter is busy.
class MainWindow : public QWidget, public WindowView {
    Q_OBJECT
public:
    static constexpr int kClientWidth = 441;
    static constexpr int kClientHeight = 285;
    static constexpr std::chrono::milliseconds kStopPollInterval = MainPresenter::kStopPollInterval;
    static constexpr std::chrono::milliseconds kServerSilence = MainPresenter::kServerSilence;
    // The explanation in the notice label: seven lines joined by CR LF, each
    // keeping its trailing space.
    static const QString& explanation();

    // listFolder: the folder of the list, KAMUSTOK.TXT (the program's).
    MainWindow(const FbClient& client, ConnectionSettings settings, std::string listFolder,
               MessageBox* messages = nullptr, QWidget* parent = nullptr);
    ~MainWindow() override;

    MainPresenter& presenter() noexcept { return *presenter_; }

    // The presenter's settings and actions, for the program's start and the
    // tests (see MainPresenter).
    void setSettingsProblems(const QStringList& problems, bool databasePathUsable = true);
    // How the window gets a password from the user when the server refuses
    // the login (MainPresenter::setPasswordRequest): ask, when set, instead
    // of the password dialog (askPasswordOnScreen).
    struct PasswordRequest {
        std::function<std::optional<std::string>(const QString& label)> ask;
        std::function<std::optional<QString>(const std::string& password)> keep;
        QString firstLabel;
    };
    void setPasswordRequest(PasswordRequest request);
    void setListFolderShown(std::string folder) { presenter_->setListFolderShown(std::move(folder)); }
    void setServerSilence(std::chrono::milliseconds limit) { presenter_->setServerSilence(limit); }
    std::chrono::milliseconds serverSilence() const noexcept { return presenter_->serverSilence(); }
    void setStopDeadline(std::chrono::milliseconds limit) { presenter_->setStopDeadline(limit); }
    std::chrono::milliseconds stopDeadline() const { return presenter_->stopDeadline(); }
    using SettingsReading = MainPresenter::SettingsReading;
    void setSettingsSource(std::function<SettingsReading()> source) {
        presenter_->setSettingsSource(std::move(source));
    }
    void setGroupMemory(GroupMemory* memory) { presenter_->setGroupMemory(memory); }
    void setListDateOrder(std::optional<RegionalSettings::DateOrder> order) { presenter_->setListDateOrder(order); }
    void startUp() { presenter_->startUp(); }
    void startImport() { presenter_->startImport(); }
    void setStatus(const std::string& text) { presenter_->setStatus(text); }
    Session& session() noexcept { return presenter_->session(); }
    bool isRunning() const noexcept { return presenter_->isRunning(); }
    bool isBusy() const noexcept { return presenter_->isBusy(); }

    // The view.
    void showStatus(const std::string& text) override;
    void startCounts() override;
    void showCounts(const std::string& text) override;
    void showProgress(std::optional<int> thousandths) override;
    void enableUpdate(bool enabled) override;
    void setBusy(bool busy) override;
    void showGroups(const std::vector<StockGroup>& groups) override;
    void setChosenGroup(std::optional<std::int32_t> key) override;
    std::optional<std::int32_t> chosenGroup() const override;
    MessageBox& messages() override { return messages_ ? *messages_ : screenMessages_; }
    ErrorReporter& errors() override;
    std::optional<std::string> askPassword(const std::string& label) override;
    void askToStop(const std::string& title, const std::string& text) override;
    void closeStopQuestion() override;
    bool confirmOpenBoxes() override;
    bool close() override { return QWidget::close(); }
    void post(std::function<void()> action) override;
    void handleEventsUntil(const std::function<bool()>& done) override;
    void repeat(std::chrono::milliseconds interval, std::function<void()> action) override;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildControls();
    // The status text wrapped in the status row beside the run's counts.
    void layOutStatus();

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
    std::function<std::optional<std::string>(const QString& label)> askPassword_;
    bool busy_ = false;
    bool centred_ = false;
    QString status_;
    QPointer<QMessageBox> stopQuestion_;
    std::vector<QTimer*> timers_;
    // Last: it reaches the widgets above until it is gone (the program's end).
    std::unique_ptr<MainPresenter> presenter_;
};

} // namespace tesvira
