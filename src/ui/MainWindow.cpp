#include "ui/MainWindow.h"

#include "dbaccess/Cp1254.h"
#include "import/FieldConversions.h"
#include "import/ImportRun.h"
#include "import/RegionalSettings.h"
#include "import/StopRequest.h"
#include "ui/ErrorReport.h"
#include "ui/GroupChooser.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFontMetricsF>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QWindow>

#include <algorithm>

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
    const QStringList lines = withLineBreaks(text).split(QLatin1Char('\n'));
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

constexpr qint64 kRepaintIntervalMs = 100;
constexpr int kProgressSteps = 1000;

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

// While a run goes on: input to the window is swallowed (it keeps painting,
// but a click or a key neither reaches the chooser nor starts a second run),
// closing it is refused, and the progress bar shows. Ends however the run
// ends.
class MainWindow::RunScope {
public:
    explicit RunScope(MainWindow& window) : window_(window) {
        window_.running_ = true;
        window_.closedByRun_ = false;
        window_.progressClock_.invalidate();
        qApp->installEventFilter(&window_);
    }
    ~RunScope() {
        qApp->removeEventFilter(&window_);
        window_.progressBar_->hide();
        window_.running_ = false;
    }
    RunScope(const RunScope&) = delete;
    RunScope& operator=(const RunScope&) = delete;

private:
    MainWindow& window_;
};

MainWindow::MainWindow(const FbClient& client, ConnectionSettings settings, MessageBox* messages,
                       std::optional<std::string> listPath, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                          Qt::MSWindowsFixedSizeDialogHint),
      messages_(messages), listPath_(std::move(listPath)), session_(client, std::move(settings)) {
    setObjectName(QStringLiteral("mainWindow"));
    setWindowTitle(QStringLiteral("Tesvira"));
    setFixedSize(kClientWidth, kClientHeight);
    setFont(designFont(8, false));
    buildControls();
    connect(&stopPoll_, &QTimer::timeout, this, &MainWindow::followStopRequest);
    stopPoll_.start(kStopPollInterval);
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

    // The status line: fixed size, wraps, empty until a run starts.
    statusLabel_ = makeLabel(this, "statusLabel", QRect(8, 200, 425, 17), QString(), designFont(8, true));
    statusLabel_->setWordWrap(true);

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
    // The program's end: commit and detach.
    session_.close();
}

void MainWindow::startUp() {
    runReported(currentErrorReporter(), [this] {
        session_.open();
        groupChooser_->setGroups(session_.groups());
        // The first group by name; an empty group table leaves the chooser
        // without a choice, so that a run refuses instead of filing cards
        // under a group that does not exist.
        groupChooser_->setValue(session_.firstGroupKey());
    });
}

void MainWindow::startImport() {
    if (running_) return;
    runReported(currentErrorReporter(), [this] {
        RunScope scope(*this);
        RegionalSettings regional = RegionalSettings::fromSystemLocale();
        if (listDateOrder_) regional.dateOrder = *listDateOrder_;
        ImportRun importRun(session_, *this, messages(), regional, currentYear());
        if (listPath_) importRun.setListPath(*listPath_);
        if (importRun.run(groupChooser_->value()) == ImportRun::Outcome::Stopped) {
            // The run has finished its line and committed; the program ends.
            closedByRun_ = true;
            close();
        }
    });
}

// Called by stopPoll_, also while a run or a message box handles events, so
// it never acts in the middle of a line: it confirms open boxes, which only
// lets the code that showed them go on, and closes the window only when no
// run is under way (a run stops by itself between lines).
void MainWindow::followStopRequest() {
    if (!stopRequested()) return;
    bool confirmed = false;
    for (QWidget* top : QApplication::topLevelWidgets()) {
        auto* box = qobject_cast<QMessageBox*>(top);
        if (!box || !box->isVisible()) continue;
        if (QAbstractButton* ok = box->button(QMessageBox::Ok)) {
            ok->click();
        } else {
            box->accept();
        }
        confirmed = true;
    }
    // The code that waited for a box goes on first; the window closes at a
    // later look, once nothing waits any more.
    if (confirmed || running_) return;
    if (close()) stopPoll_.stop();
}

// Ctrl+R in the chooser: the groups anew from the database. Reading them
// connects first when the connection is down; should the reading fail, it is
// tried once more and that error goes on to the error report.
std::vector<StockGroup> MainWindow::reloadGroups() {
    try {
        session_.readGroups();
    } catch (...) {
        session_.readGroups();
    }
    return session_.groups();
}

void MainWindow::setStatus(const std::string& text) {
    statusLabel_->setText(QString::fromStdString(utf8FromCp1254(text)));
}

void MainWindow::handlePendingEvents() { QCoreApplication::processEvents(); }

void MainWindow::closeMainWindow() {
    closedByRun_ = true;
    close();
}

void MainWindow::reportProgress(std::uint64_t bytesRead, std::uint64_t totalBytes) {
    // The last line is always shown, so the bar ends full under the final message.
    const bool lastLine = bytesRead >= totalBytes;
    if (!lastLine && progressClock_.isValid() && progressClock_.elapsed() < kRepaintIntervalMs) return;
    progressClock_.start();
    const std::uint64_t done = std::min(bytesRead, totalBytes);
    progressBar_->setValue(totalBytes == 0 ? 0 : static_cast<int>(done * kProgressSteps / totalBytes));
    progressBar_->show();
    // Input to this window is swallowed by eventFilter meanwhile, so this
    // only paints (and lets other windows, such as a message box, work).
    QCoreApplication::processEvents();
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

void MainWindow::closeEvent(QCloseEvent* event) {
    if (running_ && !closedByRun_) {
        event->ignore();
        return;
    }
    QWidget::closeEvent(event);
}

// Swallows input meant for this window or a popup of one of its controls.
// Other windows, such as a message box shown during the run, get theirs.
bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
    if (running_ && isUserInput(event->type())) {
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
