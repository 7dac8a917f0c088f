#include "ui/GroupChooser.h"

#include "app/ErrorReport.h"
#include "presenter/ChooserKeys.h"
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

constexpr int kVisibleRows = kChooserVisibleRows; // rows the open list shows before it scrolls
constexpr int kButtonWidth = 17;                  // the drop-down button inside the border
constexpr int kIconSize = 12;                     // the magnifying glass on the button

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
        for (const std::u16string& name : model_.names()) list_->addItem(QString::fromStdU16String(name));
        return true;
    });
}

void GroupChooser::setValue(std::optional<std::int32_t> key) {
    change([&] { return model_.setValue(key); });
}

QString GroupChooser::text() const { return QString::fromStdU16String(model_.text()); }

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
    edit_->showName(text());
    showSelection();
}

// With the focus in the chooser, the part of the name that was not typed is
// selected (all of it when nothing was typed); without it, nothing is.
void GroupChooser::showSelection() {
    if (!hasFocus() || model_.text().empty()) {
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
        change([&] { return model_.type(c.unicode()); });
    }
}

namespace {

ChooserKey chooserKey(const QKeyEvent& event) {
    const Qt::KeyboardModifiers modifiers = event.modifiers() & ~(Qt::KeypadModifier | Qt::GroupSwitchModifier);
    if (event.key() == Qt::Key_R && modifiers == Qt::ControlModifier) return ChooserKey::Reload;
    switch (event.key()) {
    case Qt::Key_Up:
        return ChooserKey::Up;
    case Qt::Key_Down:
        return ChooserKey::Down;
    case Qt::Key_PageUp:
        return ChooserKey::PageUp;
    case Qt::Key_PageDown:
        return ChooserKey::PageDown;
    case Qt::Key_Home:
        return ChooserKey::Home;
    case Qt::Key_End:
        return ChooserKey::End;
    case Qt::Key_Right:
        return ChooserKey::Right;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return ChooserKey::Enter;
    case Qt::Key_Escape:
        return ChooserKey::Escape;
    case Qt::Key_Delete:
        return ChooserKey::Delete;
    case Qt::Key_Backspace:
        return ChooserKey::Backspace;
    case Qt::Key_Tab:
        return modifiers & Qt::ShiftModifier ? ChooserKey::Backtab : ChooserKey::Tab;
    case Qt::Key_Backtab:
        return ChooserKey::Backtab;
    default:
        break;
    }
    const QString text = event.text();
    if (text.isEmpty() || !typesText(modifiers & Qt::ControlModifier, modifiers & Qt::AltModifier)) {
        return ChooserKey::Other;
    }
    for (const QChar c : text) {
        if (!c.isPrint()) return ChooserKey::Other;
    }
    return ChooserKey::Text;
}

} // namespace

bool GroupChooser::handleKey(QKeyEvent* event) {
    using Action = ChooserKeyStep::Action;
    const ChooserKeyStep step = chooserKeyStep(chooserKey(*event), isListOpen());
    switch (step.action) {
    case Action::Ignore:
        return false;
    case Action::Reload:
        // What fails goes to the general error report here, not through Qt's
        // delivery of the key, which is not built to pass exceptions on.
        runReported(currentErrorReporter(), [this] { reload(); });
        break;
    case Action::ChooseNeighbour:
        change([&] { return model_.chooseNeighbour(step.step); });
        break;
    case Action::MoveHighlight:
        if (model_.moveHighlight(step.step)) showHighlight();
        break;
    case Action::HighlightRow:
        if (model_.highlight(step.row < 0 ? model_.rowCount() - 1 : step.row)) showHighlight();
        break;
    case Action::OpenList:
        openList();
        break;
    case Action::ChooseHighlighted:
        chooseRow(model_.highlightedRow());
        break;
    case Action::CloseList:
        closeList();
        break;
    case Action::Clear:
        change([&] {
            model_.clear();
            return false;
        });
        break;
    case Action::Backspace:
        change([&] { return model_.backspace(); });
        break;
    case Action::CloseAndFocusNext:
    case Action::CloseAndFocusPrevious:
        closeList();
        focusNextPrevChild(step.action == Action::CloseAndFocusNext);
        break;
    case Action::Type:
        type(event->text());
        break;
    }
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
