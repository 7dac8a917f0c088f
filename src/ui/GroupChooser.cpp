#include "ui/GroupChooser.h"

#include "app/ErrorReport.h"
#include "ui/GroupChooserParts.h"

#include <QFocusEvent>
#include <QHelpEvent>
#include <QIcon>
#include <QKeyEvent>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QStyle>
#include <QToolButton>
#include <QToolTip>
#include <QVBoxLayout>

#include <algorithm>

namespace tesvira {
namespace {

constexpr int kVisibleRows = 8;  // rows the open list shows before it scrolls
constexpr int kButtonWidth = 17; // the drop-down button inside the border
constexpr int kIconSize = 12;    // the magnifying glass on the button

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

// Calls the model (the call returns whether it put the highlight on a row) and
// shows the outcome: the chosen name and its selection, the highlight, and
// valueChanged when the choice is another.
template <typename Call>
void GroupChooser::change(Call call) {
    const std::optional<std::int32_t> before = model_.value();
    const bool highlighted = call();
    showChoice();
    if (highlighted) showHighlight();
    if (model_.value() != before) emit valueChanged();
}

GroupChooser::GroupChooser(QWidget* parent) : QWidget(parent) {
    edit_ = new ShownText(this);
    edit_->setReadOnly(true);
    edit_->setFrame(true);
    edit_->setFocusPolicy(Qt::NoFocus);
    // Clicks go to the chooser, which takes the focus; the text is never edited.
    edit_->setAttribute(Qt::WA_TransparentForMouseEvents);
    edit_->setTextMargins(0, 0, kButtonWidth, 0);

    button_ = new QToolButton(this);
    button_->setFocusPolicy(Qt::NoFocus);
    button_->setIcon(magnifierIcon());
    button_->setIconSize(QSize(kIconSize, kIconSize));
    button_->setCursor(Qt::ArrowCursor);
    connect(button_, &QToolButton::clicked, button_, [this] {
        if (isListOpen()) {
            closeList();
            return;
        }
        setFocus(Qt::MouseFocusReason);
        openList();
    });

    popup_ = new PopupFrame(this);
    popup_->setFrameStyle(QFrame::Box | QFrame::Plain);
    popup_->setLineWidth(1);
    popup_->dropDownButton = button_;
    popup_->onKey = [this](QKeyEvent* event) {
        if (!handleKey(event)) event->ignore();
    };
    popup_->onHide = [this] { listClosed(); };

    list_ = new RowList(popup_);
    list_->setFrameShape(QFrame::NoFrame);
    list_->setFocusPolicy(Qt::NoFocus);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setUniformItemSizes(true);
    list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list_->setTextElideMode(Qt::ElideRight);
    list_->setMouseTracking(true);
    list_->viewport()->setMouseTracking(true);
    auto* layout = new QVBoxLayout(popup_);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(list_);

    list_->onHover = [this](int row) {
        if (isListOpen() && model_.highlight(row)) showHighlight();
    };
    // The list moves its current row itself too (a press, a drag over the
    // rows); that row is the highlight that Enter chooses.
    connect(list_, &QListWidget::currentRowChanged, this, [this](int row) { model_.highlight(row); });
    connect(list_, &QListWidget::clicked, list_, [this](const QModelIndex& index) { chooseRow(index.row()); });

    setFocusPolicy(Qt::StrongFocus);
    QFont bold = font();
    bold.setPointSize(8);
    bold.setBold(true);
    setFont(bold);
}

GroupChooser::~GroupChooser() {
    // The popup, a child, would go only after the members its callbacks
    // reach; it goes first, told to call nothing.
    popup_->onHide = nullptr;
    popup_->onKey = nullptr;
    list_->onHover = nullptr;
    delete popup_;
}

void GroupChooser::setGroups(std::vector<StockGroup> groups) {
    closeList();
    change([&] {
        model_.setGroups(std::move(groups));
        list_->clear();
        list_->addItems(model_.names());
        return true;
    });
}

void GroupChooser::setValue(std::optional<std::int32_t> key) {
    change([&] { return model_.setValue(key); });
}

QString GroupChooser::text() const { return model_.text(); }

bool GroupChooser::isListOpen() const { return popup_->isVisible(); }

void GroupChooser::setReloadHandler(ReloadHandler handler) { reloadHandler_ = std::move(handler); }

void GroupChooser::reload() {
    closeList();
    if (reloadHandler_) {
        std::vector<StockGroup> groups;
        try {
            groups = reloadHandler_();
        } catch (...) {
            setGroups({});
            throw;
        }
        setGroups(std::move(groups));
    }
    openList();
}

void GroupChooser::showChoice() {
    edit_->showName(model_.text());
    showSelection();
}

// With the focus in the chooser, the part of the name that was not typed is
// selected (all of it when nothing was typed); without it, nothing is.
void GroupChooser::showSelection() {
    if (!hasFocus() || model_.text().isEmpty()) {
        edit_->selectName(0, 0);
        return;
    }
    const GroupTypeAhead::Range untyped = model_.untypedPart();
    edit_->selectName(untyped.start, untyped.length);
}

void GroupChooser::showHighlight() {
    const int row = model_.highlightedRow();
    if (row < 0 || row >= list_->count()) return;
    list_->setCurrentRow(row);
    list_->scrollToItem(list_->item(row));
}

// A name cut short in the field shows whole in a tooltip over the chooser.
bool GroupChooser::event(QEvent* event) {
    if (event->type() != QEvent::ToolTip) return QWidget::event(event);
    if (edit_->isCut()) {
        QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(), edit_->name(), this);
    } else {
        QToolTip::hideText();
        event->ignore();
    }
    return true;
}

void GroupChooser::openList() {
    if (isListOpen() || model_.rowCount() == 0) return;
    if (model_.listOpened()) showHighlight();

    popup_->setFont(font());
    list_->setFont(font());
    const int shown = std::min(model_.rowCount(), kVisibleRows);
    const int rowHeight = std::max(list_->sizeHintForRow(0), 1);
    const QSize size(width(), shown * rowHeight + 2 * popup_->frameWidth());
    QPoint place = mapToGlobal(QPoint(0, height()));
    if (const QScreen* screen = this->screen()) {
        const QRect free = screen->availableGeometry();
        if (place.y() + size.height() > free.bottom() + 1) {
            const QPoint above = mapToGlobal(QPoint(0, -size.height()));
            if (above.y() >= free.top()) place = above;
        }
    }
    popup_->setGeometry(QRect(place, size));
    popup_->setAttribute(Qt::WA_NoMouseReplay, false);
    popup_->show();
    list_->scrollToItem(list_->currentItem());
    // The view cuts a name too long for its row short with "…"; such a row
    // shows it whole in its tooltip.
    const QFontMetrics metrics(list_->font());
    const int textWidth = list_->viewport()->width() -
                          2 * (list_->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, list_) + 1);
    for (int row = 0; row < list_->count(); ++row) {
        QListWidgetItem* item = list_->item(row);
        item->setToolTip(metrics.horizontalAdvance(item->text()) > textWidth ? item->text() : QString());
    }
}

void GroupChooser::closeList() {
    if (isListOpen()) popup_->hide();
}

// However the list closed (a choice, Escape, a click outside, the focus
// leaving), the highlight goes back where the model puts it.
void GroupChooser::listClosed() {
    if (model_.listClosed()) showHighlight();
}

// Enter or a click in the open list: it closes, then the row is chosen.
void GroupChooser::chooseRow(int row) {
    closeList();
    change([&] { return model_.chooseRow(row); });
}

void GroupChooser::type(const QString& text) {
    if (model_.rowCount() == 0) return;
    openList();
    for (const QChar c : text) {
        change([&] { return model_.type(c); });
    }
}

bool GroupChooser::handleKey(QKeyEvent* event) {
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~(Qt::KeypadModifier | Qt::GroupSwitchModifier);
    if (event->key() == Qt::Key_R && modifiers == Qt::ControlModifier) {
        // What fails goes to the general error report here, not through Qt's
        // delivery of the key, which is not built to pass exceptions on.
        runReported(currentErrorReporter(), [this] { reload(); });
        return true;
    }
    const bool open = isListOpen();
    switch (event->key()) {
    case Qt::Key_Up:
    case Qt::Key_Down: {
        const int step = event->key() == Qt::Key_Down ? 1 : -1;
        if (open) {
            if (model_.moveHighlight(step)) showHighlight();
        } else {
            change([&] { return model_.chooseNeighbour(step); });
        }
        return true;
    }
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
        if (!open) return false;
        if (model_.moveHighlight(event->key() == Qt::Key_PageDown ? kVisibleRows - 1 : 1 - kVisibleRows)) {
            showHighlight();
        }
        return true;
    case Qt::Key_Home:
    case Qt::Key_End:
        if (!open) return false;
        if (model_.highlight(event->key() == Qt::Key_Home ? 0 : model_.rowCount() - 1)) showHighlight();
        return true;
    case Qt::Key_Right:
        openList();
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (!open) return false;
        chooseRow(model_.highlightedRow());
        return true;
    case Qt::Key_Escape:
        if (!open) return false;
        closeList();
        return true;
    case Qt::Key_Delete:
        change([&] {
            model_.clear();
            return false;
        });
        return true;
    case Qt::Key_Backspace:
        change([&] { return model_.backspace(); });
        return true;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        // Reaches here only through the open popup; the chooser itself passes
        // Tab to the focus chain before its key handler.
        if (!open) return false;
        closeList();
        focusNextPrevChild(event->key() == Qt::Key_Tab && !(modifiers & Qt::ShiftModifier));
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
    type(text);
    return true;
}

void GroupChooser::keyPressEvent(QKeyEvent* event) {
    if (handleKey(event))
        event->accept();
    else
        QWidget::keyPressEvent(event);
}

// The popup taking the keyboard moves the focus with PopupFocusReason; that is
// not leaving the chooser.
void GroupChooser::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
    if (event->reason() == Qt::PopupFocusReason) return;
    model_.forgetTyped();
    showSelection();
}

void GroupChooser::focusOutEvent(QFocusEvent* event) {
    QWidget::focusOutEvent(event);
    if (event->reason() == Qt::PopupFocusReason) return;
    closeList();
    model_.forgetTyped();
    showSelection();
}

void GroupChooser::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    edit_->setGeometry(rect());
    const int frame = style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, edit_);
    button_->setGeometry(width() - frame - kButtonWidth, frame, kButtonWidth, height() - 2 * frame);
    button_->raise();
}

QSize GroupChooser::sizeHint() const {
    QSize size = edit_->sizeHint();
    size.setWidth(fontMetrics().horizontalAdvance(QLatin1Char('x')) * 24 + kButtonWidth);
    return size;
}

QSize GroupChooser::minimumSizeHint() const {
    QSize size = edit_->minimumSizeHint();
    size.rwidth() += kButtonWidth;
    return size;
}

} // namespace tesvira
