#include "ui/MainWindow.h"

#include "app/ErrorReport.h"
#include "app/GroupMemory.h"
#include "dbaccess/Error.h"
#include "import/FieldConversions.h"
#include "import/ImportRun.h"
#include "import/RegionalSettings.h"
#include "import/StopRequest.h"
#include "ui/DatabaseWorker.h"
#include "ui/GroupChooser.h"

#include <QApplication>
#include <QCloseEvent>
#include <QElapsedTimer>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QWindow>

#include <algorithm>
#include <atomic>
#include <exception>
#include <thread>

namespace tesvira {
namespace {

// The design's "MS Sans Serif" is a narrow bitmap font; these come close, the
// first one installed wins.
const QStringList& sansSerifFamilies() {
    static const QStringList families{QStringLiteral("Microsoft Sans Serif"), QStringLiteral("Liberation Sans"),
                                      QStringLiteral("Arimo"), QStringLiteral("DejaVu Sans")};
    return families;
}

QFont designFont(qreal points, bool bold) {
    QFont font;
    font.setFamilies(sansSerifFamilies());
    font.setStyleHint(QFont::SansSerif);
    font.setPointSizeF(points);
    font.setBold(bold);
    return font;
}

// The design sizes its labels to the text in its own narrow font. Wider
// fonts are narrowed, and if that is not enough made smaller, until every
// line fits the label's width.
QFont fittedFont(QFont font, const QString& text, int width) {
    const QStringList lines = QString::fromStdString(withLineBreaks(text.toStdString())).split(QLatin1Char('\n'));
    const auto widest = [&lines](const QFont& candidate) {
        const QFontMetricsF metrics(candidate);
        qreal result = 0;
        for (const QString& line : lines) result = std::max(result, metrics.horizontalAdvance(line.trimmed()));
        return result;
    };
    for (const int stretch : {int(QFont::Unstretched), int(QFont::SemiCondensed), int(QFont::Condensed)}) {
        font.setStretch(stretch);
        if (widest(font) <= width) return font;
    }
    while (font.pointSizeF() > 6 && widest(font) > width) font.setPointSizeF(font.pointSizeF() - 0.25);
    return font;
}

QLabel* makeLabel(QWidget* parent, const char* name, const QRect& geometry, const QString& text, const QFont& font) {
    auto* label = new QLabel(parent);
    label->setObjectName(QLatin1String(name));
    label->setGeometry(geometry);
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->setFont(fittedFont(font, text, geometry.width()));
    label->setText(text);
    return label;
}

bool isUserInput(QEvent::Type type) {
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
    case QEvent::InputMethod:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
    case QEvent::TabletPress:
    case QEvent::TabletMove:
    case QEvent::TabletRelease:
    case QEvent::NativeGesture:
    case QEvent::Gesture:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
        return true;
    default:
        return false;
    }
}

constexpr int kProgressSteps = 1000;
constexpr std::chrono::milliseconds kServerWatchInterval{250};

const char* const kConnectingText = "Veritabanına Bağlanılıyor...";
const char* const kServerSilentText = "Sunucu Yanıt Vermiyor, Bekleniyor...";
const char* const kRunStoppedText = "İşlem Yarıda Kaldı";
const char* const kPasswordAskText = "Sunucu Veritabanının SYSDBA Şifresini İstiyor:";
const char* const kPasswordRefusedText = "Sunucu Bu Şifreyi Kabul Etmedi, Tekrar Giriniz:";
const char* const kPasswordNotKeptText = "Şifre Kimlik Deposuna Kaydedilemedi";
const char* const kNoConnectionText = "Database Bağlantısı Yok";
const char* const kCheckGroupText = "Bağlantı Kuruldu: Ürün Grubunu Kontrol Edip Güncelle'ye Tekrar Basınız";
const char* const kStopQuestionText = "Güncelleme Sürüyor, Durdurulsun Mu?";
constexpr qint64 kCountsIntervalMs = 250;
// Pixels between the status and the counts in their row.
constexpr int kCountsGap = 8;
// The status row: two lines of its bold 8 points, between the chooser
// (bottom 189) and the progress bar (top 221).
constexpr QRect kStatusRow(8, 194, 425, 26);
constexpr int kStatusLines = 2;

// The text in lines at word boundaries: the first at most firstWidth wide,
// the others at most width. A word too long for its line is cut there, and
// what does not fit in maxLines ends the last one with "…".
QStringList wrappedLines(const QString& text, const QFontMetrics& metrics, int firstWidth, int width, int maxLines) {
    QStringList lines;
    QString line;
    const auto room = [&] { return lines.isEmpty() ? firstWidth : width; };
    const QStringList words = text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (int i = 0; i < words.size(); ++i) {
        const QString candidate = line.isEmpty() ? words[i] : line + QLatin1Char(' ') + words[i];
        if (metrics.horizontalAdvance(candidate) <= room()) {
            line = candidate;
            continue;
        }
        if (!line.isEmpty() && lines.size() + 1 < maxLines) {
            lines << line;
            line.clear();
            --i; // the word again, on the next line
            continue;
        }
        // The last line, or a word wider than a whole line: the rest is cut.
        QStringList rest = words.mid(i);
        if (!line.isEmpty()) rest.prepend(line);
        lines << metrics.elidedText(rest.join(QLatin1Char(' ')), Qt::ElideRight, room());
        return lines;
    }
    if (!line.isEmpty()) lines << line;
    return lines;
}

// The run's counts in the status line's row: "12.345 Satır, 678 Kart".
QString countsText(std::int64_t lines, std::int64_t added) {
    const QLocale turkish(QLocale::Turkish);
    return QStringLiteral("%1 Satır, %2 Kart")
        .arg(turkish.toString(qlonglong(lines)), turkish.toString(qlonglong(added)));
}

} // namespace

const QString& MainWindow::explanation() {
    static const QString text = QStringLiteral(
        "Bu Program, Sisteminizdeki Kovrant Eczane \r\n"
        "Otomasyonu Programınızın, Kamu Ödeme Gruplarındaki\r\n"
        "Stok Kartlarını Düzenlemek İçin Hazırlanmıştır. Kamu Ödeme \r\n"
        "Grubunda Olması Gerekirken Tanımlanmamış Olan Stok \r\n"
        "Kartlarını Otomatik Olarak Kaydederek, Kamu Ödeme \r\n"
        "Gruplarınızın Daha Sağlıklı Olmasını Sağlar. Programdaki \r\n"
        "Tüm Kullanıcılar Çıkarıldıktan Sonra Çalıştırılmalıdır.");
    return text;
}

// While database work goes on in the worker thread: input to the window is
// swallowed (it keeps painting, but a click or a key neither reaches the
// chooser nor starts a second run), closing it is a stop request, and the
// server's silence is watched. Ends however the work ends.
class MainWindow::BusyScope {
public:
    explicit BusyScope(MainWindow& window) : window_(window), outermost_(!window.busy_) {
        if (!outermost_) return;
        window_.busy_ = true;
        qApp->installEventFilter(&window_);
        window_.serverWatch_.start(kServerWatchInterval);
    }
    ~BusyScope() {
        if (!outermost_) return;
        window_.serverWatch_.stop();
        window_.showServerSilence(false);
        qApp->removeEventFilter(&window_);
        window_.busy_ = false;
    }
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;

private:
    MainWindow& window_;
    bool outermost_;
};

// A status while something goes on (connecting), the line empty again
// however it ends.
class MainWindow::StatusDuring {
public:
    StatusDuring(MainWindow& window, const char* text) : window_(window) { window_.setStatus(text); }
    ~StatusDuring() { window_.setStatus({}); }
    StatusDuring(const StatusDuring&) = delete;
    StatusDuring& operator=(const StatusDuring&) = delete;

private:
    MainWindow& window_;
};

// While a run goes on: the progress bar shows. Ends however the run ends.
class MainWindow::RunScope {
public:
    explicit RunScope(MainWindow& window) : window_(window) {
        window_.running_ = true;
        window_.closedByRun_ = false;
        window_.stopAskedInWindow_ = false;
        window_.listNote_.clear();
        window_.countsLabel_->clear();
        window_.countsLabel_->show();
        window_.countsShown_.invalidate();
        // A run goes on until its end; a press meanwhile would do nothing.
        window_.updateButton_->setEnabled(false);
    }
    ~RunScope() {
        window_.progressBar_->hide();
        window_.updateButton_->setEnabled(true);
        window_.running_ = false;
    }
    RunScope(const RunScope&) = delete;
    RunScope& operator=(const RunScope&) = delete;

private:
    MainWindow& window_;
};

MainWindow::MainWindow(const FbClient& client, ConnectionSettings settings, std::string listFolder,
                       MessageBox* messages, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                          Qt::MSWindowsFixedSizeDialogHint),
      messages_(messages), listFolder_(std::move(listFolder)), session_(client, std::move(settings)) {
    setObjectName(QStringLiteral("mainWindow"));
    setWindowTitle(QStringLiteral("Tesvira"));
    setFixedSize(kClientWidth, kClientHeight);
    setFont(designFont(8, false));
    buildControls();
    connect(&stopPoll_, &QTimer::timeout, this, &MainWindow::followStopRequest);
    stopPoll_.start(kStopPollInterval);
    connect(&serverWatch_, &QTimer::timeout, this, &MainWindow::watchServer);
}

void MainWindow::buildControls() {
    noticeLabel_ = makeLabel(this, "noticeLabel", QRect(8, 8, 416, 112), explanation(), designFont(10, true));
    QPalette red = noticeLabel_->palette();
    red.setColor(QPalette::WindowText, QColor(255, 0, 0));
    noticeLabel_->setPalette(red);

    groupLabel_ = makeLabel(this, "groupLabel", QRect(8, 144, 256, 13),
                            QStringLiteral("Olmayan Ürünlerin Kaydedileceği Ürün Grubu"), designFont(8, true));

    groupChooser_ = new GroupChooser(this);
    groupChooser_->setObjectName(QStringLiteral("groupChooser"));
    groupChooser_->setGeometry(8, 168, 257, 21);
    groupChooser_->setFont(designFont(8, true));
    groupChooser_->setReloadHandler([this] { return reloadGroups(); });

    // The status line: fixed size, empty until a run starts. Two lines tall
    // in the gap between the chooser and the progress bar, a line of text
    // centred where the design's one-line label had it (8, 200); the window
    // wraps it itself (showStatus), so that the counts keep their room.
    statusLabel_ = makeLabel(this, "statusLabel", kStatusRow, QString(), designFont(8, true));
    statusLabel_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);

    // The run's counts, right in the status line's row, from the first run on.
    countsLabel_ = new QLabel(this);
    countsLabel_->setObjectName(QStringLiteral("countsLabel"));
    countsLabel_->setGeometry(statusLabel_->geometry());
    countsLabel_->setFont(statusLabel_->font());
    countsLabel_->setTextFormat(Qt::PlainText);
    countsLabel_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    countsLabel_->setAttribute(Qt::WA_TransparentForMouseEvents);
    countsLabel_->hide();

    // Progress through the list while a run goes on, in the gap under the
    // status line.
    progressBar_ = new QProgressBar(this);
    progressBar_->setObjectName(QStringLiteral("progressBar"));
    progressBar_->setGeometry(8, 221, 425, 6);
    progressBar_->setRange(0, kProgressSteps);
    progressBar_->setTextVisible(false);
    progressBar_->setFocusPolicy(Qt::NoFocus);
    progressBar_->hide();

    updateButton_ = new QPushButton(QStringLiteral("Güncelle"), this);
    updateButton_->setObjectName(QStringLiteral("updateButton"));
    updateButton_->setGeometry(8, 232, 425, 41);
    updateButton_->setFont(designFont(10, true));
    updateButton_->setAutoDefault(false);
    connect(updateButton_, &QPushButton::clicked, this, &MainWindow::startImport);

    setTabOrder(groupChooser_, updateButton_);
    groupChooser_->setFocus(Qt::OtherFocusReason);
}

MainWindow::~MainWindow() {
    // The program's end: commit and detach, waiting for the server at most as
    // long as a stop does.
    stopDeadline_.arm();
    session_.close();
    stopDeadline_.cancel();
}

void MainWindow::startUp() {
    const QString problems = settingsProblems_.join(QLatin1Char('\n'));
    if (!problems.isEmpty() && databasePathUsable_) messages().show(problems.toStdString(), "Dikkat");
    runReported(currentErrorReporter(), [this, &problems] {
        // Without a database to attach to, the settings' problems say why.
        if (!databasePathUsable_ && !problems.isEmpty()) throw Error(problems.toStdString());
        connectAndPreset(false);
    });
}

void MainWindow::readSettingsAgain() {
    if (!settingsSource_) return;
    const SettingsReading reading = settingsSource_();
    settingsProblems_ = reading.problems;
    databasePathUsable_ = reading.databasePathUsable;
    if (!databasePathUsable_) throw Error(settingsProblems_.join(QLatin1Char('\n')).toStdString());
    session_.database().setPath(reading.databasePath);
}

void MainWindow::connectAndPreset(bool settingsAgain) {
    if (settingsAgain) readSettingsAgain();
    {
        const StatusDuring connecting(*this, kConnectingText);
        connectBesideWindow([this] { session_.open(); });
        runBesideWindow([this] { databaseCreation_ = session_.catalogue().creationTime(); });
    }
    groupChooser_->setGroups(session_.groups());
    groupChooser_->setValue(presetGroup());
}

// The group of the last completed run on this database while it is still
// there with its key and name; else the first by name. An empty group table
// leaves the chooser without a choice, so that a run refuses instead of
// filing cards under a group that does not exist.
std::optional<std::int32_t> MainWindow::presetGroup() const {
    if (groupMemory_) {
        const std::optional<StockGroup> last =
            groupMemory_->lastGroup(session_.database().settings().databasePath, databaseCreation_);
        for (const StockGroup& group : session_.groups()) {
            if (last && group.key == last->key && group.name == last->name) return group.key;
        }
    }
    return session_.firstGroupKey();
}

void MainWindow::rememberGroup(std::int32_t key) {
    if (!groupMemory_ || databaseCreation_.empty()) return;
    for (const StockGroup& group : session_.groups()) {
        if (group.key != key) continue;
        groupMemory_->remember(session_.database().settings().databasePath, databaseCreation_, group);
        return;
    }
}

void MainWindow::startImport() {
    if (busy_) return;
    if (!session_.isConnected()) {
        // Connected now, the chooser shows the group that a press would
        // use; the run waits for the user to look at it and press again.
        if (runReported(currentErrorReporter(), [this] { connectAndPreset(true); })) {
            setStatus(kCheckGroupText);
        } else {
            messages().show(kNoConnectionText, "Hata");
        }
        return;
    }
    runReported(currentErrorReporter(), [this] {
        RunScope scope(*this);
        const RegionalSettings regional = RegionalSettings::forList(listDateOrder_);
        WorkerHost host(*this, *this, messages(), [this] { showServerSilence(false); });
        ImportRun importRun(session_, host, host, regional, currentYear());
        importRun.setListFolder(listFolder_);
        importRun.setListFolderShown(listFolderShown_);
        std::optional<std::int32_t> group = groupChooser_->value();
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
                host.onWindow([&] { group = groupChooser_->value(); });
                outcome = importRun.run(group);
            });
        } catch (...) {
            closeStopQuestion();
            // The error that ended the run is told with the count of cards
            // the run had added.
            setStatus(kRunStoppedText);
            reportCurrentException(currentErrorReporter(),
                                   "Durmadan Önce Eklenen Ürün Adedi : " + std::to_string(importRun.count()) + "\r\n");
            return;
        }
        closeStopQuestion();
        if (outcome == ImportRun::Outcome::Completed && group) rememberGroup(*group);
        if (outcome == ImportRun::Outcome::Stopped) {
            // The run has finished its line and committed; the program ends.
            if (stopAskedInWindow_ && !stopSignal()) {
                // The user asked for it here: the box waits for them, and
                // the stop is done.
                stopDeadline_.cancel();
                clearStopRequest();
                messages().show(ImportRun::stoppedMessage(importRun.count()), "Bilgi");
            }
            closedByRun_ = true;
            close();
        }
    });
}

void MainWindow::runBesideWindow(const std::function<void()>& work) {
    BusyScope busy(*this);
    runBesideEventLoop(work);
}

void MainWindow::connectBesideWindow(const std::function<void()>& connect) {
    try {
        runBesideWindow(connect);
    } catch (const DbError& error) {
        if (!passwordRequest_.ask || !error.loginRefused() || !openWithAskedPassword()) throw;
    }
}

bool MainWindow::openWithAskedPassword() {
    Database& database = session_.database();
    const std::string before = database.settings().password;
    QString label =
        passwordRequest_.firstLabel.isEmpty() ? QString::fromUtf8(kPasswordAskText) : passwordRequest_.firstLabel;
    for (;;) {
        std::optional<std::string> password = passwordRequest_.ask(label);
        if (!password) {
            database.setPassword(before);
            return false;
        }
        database.setPassword(*password);
        try {
            runBesideWindow([this] { session_.open(); });
        } catch (const DbError& error) {
            if (!error.loginRefused()) throw;
            label = QString::fromUtf8(kPasswordRefusedText);
            continue;
        }
        if (passwordRequest_.keep) {
            // The credential store may take its time (its own unlock
            // prompt); meanwhile the window is busy as during any database
            // work, so that a stop request waits for the start-up's end.
            std::optional<QString> problem;
            {
                BusyScope busy(*this);
                problem = passwordRequest_.keep(*password);
            }
            if (problem) messages().show(std::string(kPasswordNotKeptText) + "\r" + problem->toStdString(), "Dikkat");
        }
        return true;
    }
}

void MainWindow::reconnect(WorkerHost& host) {
    session_.reconnect();
    host.onWindow([this] { groupChooser_->setGroups(session_.groups()); });
}

// Called by stopPoll_, also while a run or a message box handles events, so
// it never acts in the middle of a line: it confirms open boxes, which only
// lets the code that showed them go on, and closes the window only when no
// run is under way (a run stops by itself between lines).
void MainWindow::followStopRequest() {
    if (!stopRequested()) return;
    if (busy_) stopDeadline_.arm();
    bool confirmed = false;
    // A stop the user asked for here leaves the boxes to the user.
    if (stopSignal()) {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            // The password dialog is cancelled.
            if (auto* dialog = qobject_cast<QInputDialog*>(top); dialog && dialog->isVisible()) {
                dialog->reject();
                confirmed = true;
                continue;
            }
            auto* box = qobject_cast<QMessageBox*>(top);
            if (!box || !box->isVisible()) continue;
            if (QAbstractButton* yes = box->button(QMessageBox::Yes)) {
                // The question whether to stop: the signal has answered it.
                yes->click();
            } else if (QAbstractButton* ok = box->button(QMessageBox::Ok)) {
                ok->click();
            } else {
                box->accept();
            }
            confirmed = true;
        }
    }
    // The code that waited for a box goes on first; the window closes at a
    // later look, once nothing waits any more.
    if (confirmed || busy_) return;
    if (close()) stopPoll_.stop();
}

// Ctrl+R in the chooser: the groups anew from the database. Reading them
// connects first when the connection is down. Should the connection turn out
// to be lost, it is made again once; should the reading fail otherwise, it is
// tried once more. What fails then goes on to the error report.
std::vector<StockGroup> MainWindow::reloadGroups() {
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

void MainWindow::setStatus(const std::string& text) {
    statusText_ = QString::fromStdString(text);
    showStatus();
}

// The status (or the server's silence), the list's note after it, in the
// status row beside the run's counts: on one line, centred in the row, when
// it fits beside them; else over the row's two lines, the first leaving the
// counts their room (they move to the first line's height).
void MainWindow::showStatus() {
    QString text = serverSilent_ ? QString::fromUtf8(kServerSilentText) : statusText_;
    if (!serverSilent_ && !listNote_.isEmpty() && !text.isEmpty()) {
        text += QStringLiteral(" (") + listNote_ + QLatin1Char(')');
    }
    const QFontMetrics metrics(statusLabel_->font());
    const int width = statusLabel_->width();
    int firstWidth = width;
    if (!countsLabel_->isHidden() && !countsLabel_->text().isEmpty()) {
        firstWidth -= QFontMetrics(countsLabel_->font()).horizontalAdvance(countsLabel_->text()) + kCountsGap;
    }
    const QStringList lines = wrappedLines(text, metrics, firstWidth, width, kStatusLines);
    countsLabel_->setAlignment(Qt::AlignRight | (lines.size() > 1 ? Qt::AlignTop : Qt::AlignVCenter));
    statusLabel_->setText(lines.join(QLatin1Char('\n')));
}

// Named after the status while the run goes on.
void MainWindow::readingListNamed(const std::string& fileName) {
    listNote_ = QStringLiteral("Liste: ") + QString::fromStdString(fileName);
    showStatus();
}

void MainWindow::closeMainWindow() {
    closedByRun_ = true;
    close();
}

// The last line is always reported, so the bar and the counts end full under
// the final message.
void MainWindow::reportProgress(const RunProgress& progress) {
    const std::uint64_t done = std::min(progress.bytesRead, progress.totalBytes);
    progressBar_->setValue(progress.totalBytes == 0 ? 0
                                                    : static_cast<int>(done * kProgressSteps / progress.totalBytes));
    progressBar_->show();
    const bool lastLine = progress.finished || progress.bytesRead >= progress.totalBytes;
    if (lastLine || !countsShown_.isValid() || countsShown_.elapsed() >= kCountsIntervalMs) {
        countsShown_.start();
        countsLabel_->setText(countsText(progress.lines, progress.added));
        showStatus();
    }
}

void MainWindow::watchServer() {
    showServerSilence(session_.database().client().currentCallDuration() >= serverSilence_);
}

void MainWindow::showServerSilence(bool silent) {
    if (silent == serverSilent_) return;
    serverSilent_ = silent;
    showStatus();
}

// The first time it opens, the window, frame included, goes to the centre of
// the desktop.
void MainWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (centred_) return;
    centred_ = true;
    const QScreen* desktop = screen() ? screen() : QGuiApplication::primaryScreen();
    if (!desktop) return;
    const QMargins frame = windowHandle() ? windowHandle()->frameMargins() : QMargins();
    QRect outer = geometry().marginsAdded(frame);
    outer.moveCenter(desktop->availableGeometry().center());
    move(outer.topLeft());
}

// Closing the window during a run asks first whether to stop it; during
// other database work (the start-up, Ctrl+R) it asks that work to stop. The
// window closes once it has (see followStopRequest(), startImport()).
void MainWindow::closeEvent(QCloseEvent* event) {
    if (busy_ && !closedByRun_) {
        event->ignore();
        if (running_) {
            askToStop();
            return;
        }
        requestStop();
        stopDeadline_.arm();
        return;
    }
    QWidget::closeEvent(event);
}

// The question does not wait in a loop of its own: the run goes on meanwhile,
// and its own boxes may come; a run that ends closes it (closeStopQuestion).
void MainWindow::askToStop() {
    if (stopQuestion_ || stopRequested()) return;
    auto* question = new QMessageBox(QMessageBox::NoIcon, QStringLiteral("Dikkat"),
                                     QString::fromUtf8(kStopQuestionText), QMessageBox::Yes | QMessageBox::No, this);
    question->setObjectName(QStringLiteral("stopQuestion"));
    question->setTextFormat(Qt::PlainText);
    question->setDefaultButton(QMessageBox::No);
    question->setEscapeButton(QMessageBox::No);
    question->setWindowModality(Qt::WindowModal);
    question->setAttribute(Qt::WA_DeleteOnClose);
    connect(question, &QMessageBox::finished, this, [this, question] {
        if (question->clickedButton() != question->button(QMessageBox::Yes) || !running_) return;
        stopAskedInWindow_ = true;
        requestStop();
        stopDeadline_.arm();
    });
    stopQuestion_ = question;
    question->open();
}

void MainWindow::closeStopQuestion() {
    if (stopQuestion_) stopQuestion_->done(QMessageBox::No);
}

// Swallows input meant for this window or a popup of one of its controls.
// Other windows, such as a message box shown during the run, get theirs.
bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
    if (busy_ && isUserInput(event->type())) {
        if (watched == windowHandle()) return true;
        if (const auto* widget = qobject_cast<QWidget*>(watched)) {
            const QWidget* top = widget->window();
            if (top == this) return true;
            if (top->windowType() == Qt::Popup && top->parentWidget() && top->parentWidget()->window() == this) {
                return true;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace tesvira
