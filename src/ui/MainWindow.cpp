#include "ui/MainWindow.h"

#include "app/ErrorReport.h"
#include "import/FieldConversions.h"
#include "presenter/WindowTexts.h"
#include "ui/GroupChooser.h"
#include "ui/PasswordDialog.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QInputDialog>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QTimer>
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

} // namespace

const QString& MainWindow::explanation() {
    static const QString text = QString::fromUtf8(windowtexts::kExplanation);
    return text;
}

MainWindow::MainWindow(const FbClient& client, ConnectionSettings settings, std::string listFolder,
                       MessageBox* messages, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                          Qt::MSWindowsFixedSizeDialogHint),
      messages_(messages) {
    setObjectName(QStringLiteral("mainWindow"));
    setWindowTitle(QString::fromUtf8(windowtexts::kTitle));
    setFixedSize(kClientWidth, kClientHeight);
    setFont(designFont(8, false));
    buildControls();
    presenter_ = std::make_unique<MainPresenter>(*this, client, std::move(settings), std::move(listFolder));
}

void MainWindow::buildControls() {
    noticeLabel_ = makeLabel(this, "noticeLabel", QRect(8, 8, 416, 112), explanation(), designFont(10, true));
    QPalette red = noticeLabel_->palette();
    red.setColor(QPalette::WindowText, QColor(255, 0, 0));
    noticeLabel_->setPalette(red);

    groupLabel_ = makeLabel(this, "groupLabel", QRect(8, 144, 256, 13), QString::fromUtf8(windowtexts::kGroupCaption),
                            designFont(8, true));

    groupChooser_ = new GroupChooser(this);
    groupChooser_->setObjectName(QStringLiteral("groupChooser"));
    groupChooser_->setGeometry(8, 168, 257, 21);
    groupChooser_->setFont(designFont(8, true));
    groupChooser_->setReloadHandler([this] { return presenter_->reloadGroups(); });

    // The status line: fixed size, empty until a run starts. Two lines tall
    // in the gap between the chooser and the progress bar, a line of text
    // centred where the design's one-line label had it (8, 200); the window
    // wraps it itself (layOutStatus), so that the counts keep their room.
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
    progressBar_->setRange(0, MainPresenter::kProgressSteps);
    progressBar_->setTextVisible(false);
    progressBar_->setFocusPolicy(Qt::NoFocus);
    progressBar_->hide();

    updateButton_ = new QPushButton(QString::fromUtf8(windowtexts::kUpdateButton), this);
    updateButton_->setObjectName(QStringLiteral("updateButton"));
    updateButton_->setGeometry(8, 232, 425, 41);
    updateButton_->setFont(designFont(10, true));
    updateButton_->setAutoDefault(false);
    connect(updateButton_, &QPushButton::clicked, this, [this] { presenter_->startImport(); });

    setTabOrder(groupChooser_, updateButton_);
    groupChooser_->setFocus(Qt::OtherFocusReason);
}

MainWindow::~MainWindow() {
    // No timer reaches the presenter while it ends the session.
    for (QTimer* timer : timers_) delete timer;
    presenter_.reset();
}

void MainWindow::setSettingsProblems(const QStringList& problems, bool databasePathUsable) {
    std::vector<std::string> lines;
    for (const QString& problem : problems) lines.push_back(problem.toStdString());
    presenter_->setSettingsProblems(std::move(lines), databasePathUsable);
}

void MainWindow::setPasswordRequest(PasswordRequest request) {
    askPassword_ = std::move(request.ask);
    MainPresenter::PasswordRequest shared;
    if (request.keep) {
        shared.keep = [keep = std::move(request.keep)](const std::string& password) -> std::optional<std::string> {
            const std::optional<QString> problem = keep(password);
            return problem ? std::optional<std::string>(problem->toStdString()) : std::nullopt;
        };
    }
    shared.firstLabel = request.firstLabel.toStdString();
    presenter_->setPasswordRequest(std::move(shared));
}

void MainWindow::showStatus(const std::string& text) {
    status_ = QString::fromStdString(text);
    layOutStatus();
}

// The status, in the status row beside the run's counts: on one line,
// centred in the row, when it fits beside them; else over the row's two
// lines, the first leaving the counts their room (they move to the first
// line's height).
void MainWindow::layOutStatus() {
    const QFontMetrics metrics(statusLabel_->font());
    const int width = statusLabel_->width();
    int firstWidth = width;
    if (!countsLabel_->isHidden() && !countsLabel_->text().isEmpty()) {
        firstWidth -= QFontMetrics(countsLabel_->font()).horizontalAdvance(countsLabel_->text()) + kCountsGap;
    }
    const QStringList lines = wrappedLines(status_, metrics, firstWidth, width, kStatusLines);
    countsLabel_->setAlignment(Qt::AlignRight | (lines.size() > 1 ? Qt::AlignTop : Qt::AlignVCenter));
    statusLabel_->setText(lines.join(QLatin1Char('\n')));
}

void MainWindow::startCounts() {
    countsLabel_->clear();
    countsLabel_->show();
}

// The presenter shows the status again after the counts.
void MainWindow::showCounts(const std::string& text) { countsLabel_->setText(QString::fromStdString(text)); }

void MainWindow::showProgress(std::optional<int> thousandths) {
    if (!thousandths) {
        progressBar_->hide();
        return;
    }
    progressBar_->setValue(*thousandths);
    progressBar_->show();
}

void MainWindow::enableUpdate(bool enabled) { updateButton_->setEnabled(enabled); }

void MainWindow::setBusy(bool busy) {
    if (busy == busy_) return;
    busy_ = busy;
    if (busy)
        qApp->installEventFilter(this);
    else
        qApp->removeEventFilter(this);
}

void MainWindow::showGroups(const std::vector<StockGroup>& groups) { groupChooser_->setGroups(groups); }

void MainWindow::setChosenGroup(std::optional<std::int32_t> key) { groupChooser_->setValue(key); }

std::optional<std::int32_t> MainWindow::chosenGroup() const { return groupChooser_->value(); }

ErrorReporter& MainWindow::errors() { return currentErrorReporter(); }

std::optional<std::string> MainWindow::askPassword(const std::string& label) {
    const QString shown = QString::fromStdString(label);
    return askPassword_ ? askPassword_(shown) : askPasswordOnScreen(this, shown);
}

// The question does not wait in a loop of its own: the run goes on meanwhile,
// and its own boxes may come.
void MainWindow::askToStop(const std::string& title, const std::string& text) {
    auto* question = new QMessageBox(QMessageBox::NoIcon, QString::fromStdString(title), QString::fromStdString(text),
                                     QMessageBox::Yes | QMessageBox::No, this);
    question->setObjectName(QStringLiteral("stopQuestion"));
    question->setTextFormat(Qt::PlainText);
    question->setDefaultButton(QMessageBox::No);
    question->setEscapeButton(QMessageBox::No);
    question->setWindowModality(Qt::WindowModal);
    question->setAttribute(Qt::WA_DeleteOnClose);
    connect(question, &QMessageBox::finished, this, [this, question] {
        presenter_->stopAnswered(question->clickedButton() == question->button(QMessageBox::Yes));
    });
    stopQuestion_ = question;
    question->open();
}

void MainWindow::closeStopQuestion() {
    if (stopQuestion_) stopQuestion_->done(QMessageBox::No);
}

bool MainWindow::confirmOpenBoxes() {
    bool confirmed = false;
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
    return confirmed;
}

// Queued on this window: what the window does not live to run is dropped.
void MainWindow::post(std::function<void()> action) {
    QMetaObject::invokeMethod(this, std::move(action), Qt::QueuedConnection);
}

// Not a nested QEventLoop: once the application was told to quit (a run
// closing the window), such a loop would not run again, while the worker may
// still wait for this thread.
void MainWindow::handleEventsUntil(const std::function<bool()>& done) {
    while (!done()) QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
}

void MainWindow::repeat(std::chrono::milliseconds interval, std::function<void()> action) {
    auto* timer = new QTimer(this);
    connect(timer, &QTimer::timeout, this, std::move(action));
    timer->start(interval);
    timers_.push_back(timer);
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

// Closing the window: the presenter decides (during database work it asks
// first or stops that work; the window closes once it has).
void MainWindow::closeEvent(QCloseEvent* event) {
    if (!presenter_->closeRequested()) {
        event->ignore();
        return;
    }
    QWidget::closeEvent(event);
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
