#include "ui/GroupChooser.h"

#include "app/ErrorReport.h"
#include "app/TurkishCase.h"
#include "dbaccess/Cp1254.h"
#include "ui/GroupChooserParts.h"

#include <QFocusEvent>
#include <QIcon>
#include <QKeyEvent>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QStringList>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace tesvira {
namespace {

constexpr int kVisibleRows = 8;    // rows the open list shows before it scrolls
constexpr int kButtonWidth = 17;   // the drop-down button inside the border
constexpr int kIconSize = 12;      // the magnifying glass on the button

// A small magnifying glass: a light lens in a dark ring with a handle to the
// lower right.
QIcon magnifierIcon() {
    QPixmap pixmap(kIconSize, kIconSize);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(110, 70, 30), 2.4, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(QPointF(7.6, 7.6), QPointF(10.8, 10.8));
    painter.setPen(QPen(QColor(40, 40, 40), 1.3));
    painter.setBrush(QColor(200, 228, 255));
    painter.drawEllipse(QRectF(1.0, 1.0, 7.0, 7.0));
    painter.end();
    return QIcon(pixmap);
}

} // namespace

using groupchooser::PopupFrame;
using groupchooser::RowList;
using groupchooser::ShownText;

struct GroupChooser::Impl {
    explicit Impl(GroupChooser* owner);

    GroupChooser* q;
    std::vector<StockGroup> groups;
    ShownText* edit = nullptr;
    QToolButton* button = nullptr;
    PopupFrame* popup = nullptr;
    RowList* list = nullptr;
    ReloadHandler reloadHandler;

    QStringList names;       // ADI decoded, in the list's order
    QStringList upperNames;  // the same in Turkish upper case, for the search
    QString typed;           // what was typed since the last other choice
    int rowAtOpen = -1;      // the highlighted row when the list opened

    int rowCount() const { return static_cast<int>(groups.size()); }
    std::optional<std::int32_t> keyAt(int row) const {
        if (row < 0 || row >= rowCount()) return std::nullopt;
        return groups[static_cast<std::size_t>(row)].key;
    }
    int rowOfKey(std::int32_t key) const {
        for (int row = 0; row < rowCount(); ++row) {
            if (groups[static_cast<std::size_t>(row)].key == key) return row;
        }
        return -1;
    }
    int chosenRow() const { return q->value_ ? rowOfKey(*q->value_) : -1; }
    int firstRowStartingWith(const QString& prefix) const {
        const QString upper = turkishUpper(prefix);
        for (int row = 0; row < rowCount(); ++row) {
            if (upperNames[row].startsWith(upper)) return row;
        }
        return -1;
    }
    bool isOpen() const { return popup->isVisible(); }

    void setRows(std::vector<StockGroup> rows);
    void choose(int row);
    void showSelection();
    void highlight(int row);
    void openList();
    void closeList();
    void listClosed();
    void chooseNeighbour(int step);
    void moveHighlight(int step);
    void chooseHighlighted(int row);
    void typeText(const QString& text);
    void backspace();
    bool handleKey(QKeyEvent* event);
};

GroupChooser::Impl::Impl(GroupChooser* owner) : q(owner) {
    edit = new ShownText(q);
    edit->setReadOnly(true);
    edit->setFrame(true);
    edit->setFocusPolicy(Qt::NoFocus);
    // Clicks go to the chooser, which takes the focus; the text is never edited.
    edit->setAttribute(Qt::WA_TransparentForMouseEvents);
    edit->setTextMargins(0, 0, kButtonWidth, 0);

    button = new QToolButton(q);
    button->setFocusPolicy(Qt::NoFocus);
    button->setIcon(magnifierIcon());
    button->setIconSize(QSize(kIconSize, kIconSize));
    button->setCursor(Qt::ArrowCursor);
    QObject::connect(button, &QToolButton::clicked, button, [this] {
        if (isOpen()) {
            closeList();
            return;
        }
        q->setFocus(Qt::MouseFocusReason);
        openList();
    });

    popup = new PopupFrame(q);
    popup->setFrameStyle(QFrame::Box | QFrame::Plain);
    popup->setLineWidth(1);
    popup->dropDownButton = button;
    popup->onKey = [this](QKeyEvent* event) {
        if (!handleKey(event)) event->ignore();
    };
    popup->onHide = [this] { listClosed(); };

    list = new RowList(popup);
    list->setFrameShape(QFrame::NoFrame);
    list->setFocusPolicy(Qt::NoFocus);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setUniformItemSizes(true);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list->setMouseTracking(true);
    list->viewport()->setMouseTracking(true);
    auto* layout = new QVBoxLayout(popup);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(list);

    list->onHover = [this](int row) {
        if (isOpen()) highlight(row);
    };
    QObject::connect(list, &QListWidget::clicked, list, [this](const QModelIndex& index) {
        chooseHighlighted(index.row());
    });
}

// Holds these rows; the highlight starts at the first one.
void GroupChooser::Impl::setRows(std::vector<StockGroup> rows) {
    groups = std::move(rows);
    names.clear();
    upperNames.clear();
    for (const StockGroup& group : groups) {
        const QString name = QString::fromStdString(utf8FromCp1254(group.name));
        names.append(name);
        upperNames.append(turkishUpper(name));
    }
    list->clear();
    list->addItems(names);
    highlight(0);
}

// Makes the group at this row the choice (-1: none): value, text, and the
// highlight on it.
void GroupChooser::Impl::choose(int row) {
    const std::optional<std::int32_t> key = keyAt(row);
    const bool changed = key != q->value_;
    q->value_ = key;
    edit->setText(key ? names[row] : QString());
    showSelection();
    if (key) highlight(row);
    if (changed) emit q->valueChanged();
}

// With the focus in the chooser, the part of the name that was not typed is
// selected (all of it when nothing was typed); without it, nothing is.
void GroupChooser::Impl::showSelection() {
    const QString text = edit->text();
    if (!q->hasFocus() || text.isEmpty()) {
        edit->deselect();
        edit->setCursorPosition(0);
        return;
    }
    const int start = std::min<int>(typed.size(), text.size());
    edit->setSelection(start, text.size() - start);
}

void GroupChooser::Impl::highlight(int row) {
    if (row < 0 || row >= rowCount()) return;
    list->setCurrentRow(row);
    list->scrollToItem(list->item(row));
}

void GroupChooser::Impl::openList() {
    if (isOpen() || rowCount() == 0) return;
    const int chosen = chosenRow();
    rowAtOpen = chosen >= 0 ? chosen : std::max(list->currentRow(), 0);
    highlight(rowAtOpen);

    popup->setFont(q->font());
    list->setFont(q->font());
    const int shown = std::min(rowCount(), kVisibleRows);
    const int rowHeight = std::max(list->sizeHintForRow(0), 1);
    const QSize size(q->width(), shown * rowHeight + 2 * popup->frameWidth());
    QPoint place = q->mapToGlobal(QPoint(0, q->height()));
    if (const QScreen* screen = q->screen()) {
        const QRect free = screen->availableGeometry();
        if (place.y() + size.height() > free.bottom() + 1) {
            const QPoint above = q->mapToGlobal(QPoint(0, -size.height()));
            if (above.y() >= free.top()) place = above;
        }
    }
    popup->setGeometry(QRect(place, size));
    popup->setAttribute(Qt::WA_NoMouseReplay, false);
    popup->show();
    list->scrollToItem(list->currentItem());
}

void GroupChooser::Impl::closeList() {
    if (isOpen()) popup->hide();
}

// However the list closed (a choice, Escape, a click outside, the focus
// leaving), the highlight goes back to the chosen group, so the list opens
// there next time; with no choice, to the row it opened on.
void GroupChooser::Impl::listClosed() {
    const int chosen = chosenRow();
    highlight(chosen >= 0 ? chosen : rowAtOpen);
}

// Up/Down with the list closed. With no choice the chooser stands before the
// first group: Down chooses the first, Up does nothing. The ends do not wrap.
void GroupChooser::Impl::chooseNeighbour(int step) {
    const int chosen = chosenRow();
    const int row = chosen < 0 ? (step > 0 ? 0 : -1) : chosen + step;
    if (row < 0 || row >= rowCount()) return;
    typed.clear();
    choose(row);
}

void GroupChooser::Impl::moveHighlight(int step) {
    const int current = list->currentRow();
    const int row = current < 0 ? 0 : std::clamp(current + step, 0, rowCount() - 1);
    highlight(row);
}

void GroupChooser::Impl::chooseHighlighted(int row) {
    closeList();
    if (row < 0 || row >= rowCount()) return;
    typed.clear();
    choose(row);
}

// Each character extends the typed text when some name begins with the longer
// text; that name becomes the choice. A character no name continues with is
// dropped.
void GroupChooser::Impl::typeText(const QString& text) {
    if (rowCount() == 0) return;
    openList();
    for (const QChar c : text) {
        const QString longer = typed + c;
        const int row = firstRowStartingWith(longer);
        if (row < 0) continue;
        typed = longer;
        choose(row);
    }
}

// Shortens the typed text and searches again; when nothing typed is left the
// choice stays and its whole name is selected.
void GroupChooser::Impl::backspace() {
    if (typed.isEmpty()) return;
    typed.chop(1);
    const int row = typed.isEmpty() ? -1 : firstRowStartingWith(typed);
    if (row >= 0) choose(row);
    else showSelection();
}

// The chooser's keys, whether they arrive at the chooser or, with the list
// open, at the popup. False for keys it leaves to others.
bool GroupChooser::Impl::handleKey(QKeyEvent* event) {
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~(Qt::KeypadModifier | Qt::GroupSwitchModifier);
    if (event->key() == Qt::Key_R && modifiers == Qt::ControlModifier) {
        // What fails goes to the general error report here, not through Qt's
        // delivery of the key, which is not built to pass exceptions on.
        runReported(currentErrorReporter(), [this] { q->reload(); });
        return true;
    }
    const bool open = isOpen();
    switch (event->key()) {
    case Qt::Key_Up:
    case Qt::Key_Down: {
        const int step = event->key() == Qt::Key_Down ? 1 : -1;
        if (open) moveHighlight(step);
        else chooseNeighbour(step);
        return true;
    }
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
        if (!open) return false;
        moveHighlight(event->key() == Qt::Key_PageDown ? kVisibleRows - 1 : 1 - kVisibleRows);
        return true;
    case Qt::Key_Home:
    case Qt::Key_End:
        if (!open) return false;
        highlight(event->key() == Qt::Key_Home ? 0 : rowCount() - 1);
        return true;
    case Qt::Key_Right:
        openList();
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (!open) return false;
        chooseHighlighted(list->currentRow());
        return true;
    case Qt::Key_Escape:
        if (!open) return false;
        closeList();
        return true;
    case Qt::Key_Delete:
        typed.clear();
        choose(-1);
        return true;
    case Qt::Key_Backspace:
        backspace();
        return true;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        // Reaches here only through the open popup; the chooser itself passes
        // Tab to the focus chain before its key handler.
        if (!open) return false;
        closeList();
        q->focusNextPrevChild(event->key() == Qt::Key_Tab && !(modifiers & Qt::ShiftModifier));
        return true;
    default:
        break;
    }

    // Ctrl or Alt alone make a shortcut, not a character (AltGr may arrive as
    // both together).
    const bool ctrl = modifiers & Qt::ControlModifier;
    const bool alt = modifiers & Qt::AltModifier;
    const QString text = event->text();
    if (text.isEmpty() || ctrl != alt) return false;
    for (const QChar c : text) {
        if (!c.isPrint()) return false;
    }
    typeText(text);
    return true;
}

GroupChooser::GroupChooser(QWidget* parent) : QWidget(parent), d_(std::make_unique<Impl>(this)) {
    setFocusPolicy(Qt::StrongFocus);
    QFont bold = font();
    bold.setPointSize(8);
    bold.setBold(true);
    setFont(bold);
}

GroupChooser::~GroupChooser() {
    // The popup, a child, would go only after the implementation its
    // callbacks reach; it goes first, told to call nothing.
    d_->popup->onHide = nullptr;
    d_->popup->onKey = nullptr;
    d_->list->onHover = nullptr;
    delete d_->popup;
}

void GroupChooser::setGroups(std::vector<StockGroup> groups) {
    d_->closeList();
    d_->setRows(std::move(groups));
    d_->typed.clear();
    d_->choose(d_->chosenRow());
}

void GroupChooser::setValue(std::optional<std::int32_t> key) {
    d_->typed.clear();
    d_->choose(key ? d_->rowOfKey(*key) : -1);
}

QString GroupChooser::text() const {
    return d_->edit->text();
}

bool GroupChooser::isListOpen() const {
    return d_->isOpen();
}

void GroupChooser::setReloadHandler(ReloadHandler handler) {
    d_->reloadHandler = std::move(handler);
}

void GroupChooser::reload() {
    d_->closeList();
    if (d_->reloadHandler) {
        std::vector<StockGroup> groups;
        try {
            groups = d_->reloadHandler();
        } catch (...) {
            setGroups({});
            throw;
        }
        setGroups(std::move(groups));
    }
    d_->openList();
}

void GroupChooser::keyPressEvent(QKeyEvent* event) {
    if (d_->handleKey(event)) event->accept();
    else QWidget::keyPressEvent(event);
}

// The popup taking the keyboard moves the focus with PopupFocusReason; that is
// not leaving the chooser.
void GroupChooser::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
    if (event->reason() == Qt::PopupFocusReason) return;
    d_->typed.clear();
    d_->showSelection();
}

void GroupChooser::focusOutEvent(QFocusEvent* event) {
    QWidget::focusOutEvent(event);
    if (event->reason() == Qt::PopupFocusReason) return;
    d_->closeList();
    d_->typed.clear();
    d_->showSelection();
}

void GroupChooser::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    d_->edit->setGeometry(rect());
    const int frame = style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, d_->edit);
    d_->button->setGeometry(width() - frame - kButtonWidth, frame, kButtonWidth, height() - 2 * frame);
    d_->button->raise();
}

QSize GroupChooser::sizeHint() const {
    QSize size = d_->edit->sizeHint();
    size.setWidth(fontMetrics().horizontalAdvance(QLatin1Char('x')) * 24 + kButtonWidth);
    return size;
}

QSize GroupChooser::minimumSizeHint() const {
    QSize size = d_->edit->minimumSizeHint();
    size.rwidth() += kButtonWidth;
    return size;
}

} // namespace tesvira
