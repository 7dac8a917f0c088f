#include "ui/MainWindow.h"

#include "dbaccess/Cp1254.h"
#include "import/FieldConversions.h"
#include "import/ImportRun.h"
#include "import/RegionalSettings.h"
#include "import/StopRequest.h"
#include "ui/ErrorReport.h"
#include "ui/LookupComboBox.h"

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

const QString& TForm1::explanation() {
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
class TForm1::RunScope {
public:
    explicit RunScope(TForm1& form) : form_(form) {
        form_.running_ = true;
        form_.closedByRun_ = false;
        form_.progressClock_.invalidate();
        qApp->installEventFilter(&form_);
    }
    ~RunScope() {
        qApp->removeEventFilter(&form_);
        form_.Progress->hide();
        form_.running_ = false;
    }
    RunScope(const RunScope&) = delete;
    RunScope& operator=(const RunScope&) = delete;

private:
    TForm1& form_;
};

TForm1::TForm1(const FbClient& client, ConnectionSettings settings, MessageBox* messages,
               std::optional<std::string> listPath, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                          Qt::MSWindowsFixedSizeDialogHint),
      messages_(messages), listPath_(std::move(listPath)), IBDB(client, std::move(settings)), IBTR(IBDB),
      catalogue_(IBTR, this->messages()) {
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Tesvira"));
    setFixedSize(kClientWidth, kClientHeight);
    setFont(designFont(8, false));
    buildControls();
    connect(&stopPoll_, &QTimer::timeout, this, &TForm1::followStopRequest);
    stopPoll_.start(kStopPollInterval);
}

void TForm1::buildControls() {
    Label2 = makeLabel(this, "Label2", QRect(8, 8, 416, 112), explanation(), designFont(10, true));
    QPalette red = Label2->palette();
    red.setColor(QPalette::WindowText, QColor(255, 0, 0));
    Label2->setPalette(red);

    Label17 = makeLabel(this, "Label17", QRect(8, 144, 256, 13),
                        QStringLiteral("Olmayan Ürünlerin Kaydedileceği Ürün Grubu"), designFont(8, true));

    DBLCSTOKGRUP = new LookupComboBox(this);
    DBLCSTOKGRUP->setObjectName(QStringLiteral("DBLCSTOKGRUP"));
    DBLCSTOKGRUP->setGeometry(8, 168, 257, 21);
    DBLCSTOKGRUP->setFont(designFont(8, true));
    DBLCSTOKGRUP->setGroupList(&catalogue_.groups());
    DBLCSTOKGRUP->setReloadHandler([this] { reloadGroups(); });

    // The status line: fixed size, wraps, empty until a run starts.
    Label1 = makeLabel(this, "Label1", QRect(8, 200, 425, 17), QString(), designFont(8, true));
    Label1->setWordWrap(true);

    // Progress through the list while a run goes on, in the gap under the
    // status line.
    Progress = new QProgressBar(this);
    Progress->setObjectName(QStringLiteral("Progress"));
    Progress->setGeometry(8, 221, 425, 6);
    Progress->setRange(0, kProgressSteps);
    Progress->setTextVisible(false);
    Progress->setFocusPolicy(Qt::NoFocus);
    Progress->hide();

    Button1 = new QPushButton(QStringLiteral("Güncelle"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setGeometry(8, 232, 425, 41);
    Button1->setFont(designFont(10, true));
    Button1->setAutoDefault(false);
    connect(Button1, &QPushButton::clicked, this, &TForm1::Button1Click);

    setTabOrder(DBLCSTOKGRUP, Button1);
    DBLCSTOKGRUP->setFocus(Qt::OtherFocusReason);
}

TForm1::~TForm1() {
    // The chooser, a child, outlives the group list it shows.
    DBLCSTOKGRUP->setGroupList(nullptr);
}

void TForm1::FormCreate() {
    runReported(currentErrorReporter(), [this] {
        IBDB.connect();
        catalogue_.OpenGroupList();
        DBLCSTOKGRUP->refresh();
        // An empty group table leaves the chooser without a choice, so that a
        // run refuses instead of filing cards under a group that does not exist.
        if (catalogue_.groups().isEmpty()) {
            DBLCSTOKGRUP->setValue(std::nullopt);
        } else {
            DBLCSTOKGRUP->setValue(catalogue_.CurrentGroupKey());
        }
    });
}

void TForm1::Button1Click() {
    if (running_) return;
    runReported(currentErrorReporter(), [this] {
        RunScope scope(*this);
        RegionalSettings regional = RegionalSettings::fromSystemLocale();
        if (listDateOrder_) regional.dateOrder = *listDateOrder_;
        ImportRun run(IBDB, IBTR, catalogue_, *this, messages(), regional, CurrentYear());
        if (listPath_) run.setListPath(*listPath_);
        if (run.Run() == ImportRun::Outcome::Stopped) {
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
void TForm1::followStopRequest() {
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

// Ctrl+R in the chooser: the list anew from the database. Opening it connects
// first when the connection is down; should the opening fail, it is tried once
// more and that error goes on to the error report.
void TForm1::reloadGroups() {
    catalogue_.CloseGroupList();
    try {
        catalogue_.OpenGroupList();
    } catch (...) {
        catalogue_.OpenGroupList();
    }
}

std::optional<std::int32_t> TForm1::ChosenGroup() { return DBLCSTOKGRUP->value(); }

void TForm1::SetStatus(const std::string& text) {
    Label1->setText(QString::fromStdString(utf8FromCp1254(text)));
}

void TForm1::HandlePendingEvents() { QCoreApplication::processEvents(); }

void TForm1::CloseMainWindow() {
    closedByRun_ = true;
    close();
}

void TForm1::ReportProgress(std::uint64_t bytesRead, std::uint64_t totalBytes) {
    // The last line is always shown, so the bar ends full under the final message.
    const bool lastLine = bytesRead >= totalBytes;
    if (!lastLine && progressClock_.isValid() && progressClock_.elapsed() < kRepaintIntervalMs) return;
    progressClock_.start();
    const std::uint64_t done = std::min(bytesRead, totalBytes);
    Progress->setValue(totalBytes == 0 ? 0 : static_cast<int>(done * kProgressSteps / totalBytes));
    Progress->show();
    // Input to this window is swallowed by eventFilter meanwhile, so this
    // only paints (and lets other windows, such as a message box, work).
    QCoreApplication::processEvents();
}

// The first time it opens, the window, frame included, goes to the centre of
// the desktop.
void TForm1::showEvent(QShowEvent* event) {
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

void TForm1::closeEvent(QCloseEvent* event) {
    if (running_ && !closedByRun_) {
        event->ignore();
        return;
    }
    QWidget::closeEvent(event);
}

// Swallows input meant for this window or a popup of one of its controls.
// Other windows, such as a message box shown during the run, get theirs.
bool TForm1::eventFilter(QObject* watched, QEvent* event) {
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
