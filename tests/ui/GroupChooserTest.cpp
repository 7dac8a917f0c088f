#include "dbaccess/StockGroup.h"
#include "ui/GroupChooser.h"

#include "QtTestApp.h"
#include "support/SampleGroups.h"

#include <QApplication>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QSignalSpy>
#include <QStyle>
#include <QTest>
#include <QToolButton>
#include <QToolTip>
#include <QVBoxLayout>
#include <QWindow>

#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace tesvira {
namespace {

using Key = std::optional<std::int32_t>;
using test::group;
using test::sampleGroups;

// A window holding the chooser on groups and a second field to move the focus
// to. Keys go where Qt sends them: to the open list's popup, otherwise to the
// focus widget.
class Stage {
public:
    // The layout and both fields are children of window and are deleted with it, so the raw
    // pointers own nothing.
    explicit Stage(std::vector<StockGroup> rows = sampleGroups()) : groups(std::move(rows)) {
        auto* layout = new QVBoxLayout(&window);
        other = new QLineEdit(&window);
        chooser = new GroupChooser(&window);
        // The other field above the chooser, out of the way of its list.
        layout->addWidget(other);
        layout->addWidget(chooser);
        layout->addStretch();
        chooser->setGroups(groups);
        window.resize(300, 260);
        window.show();
        window.activateWindow();
        // Keyboard focus exists only in an active window, so the wait has to come before setFocus.
        // These are EXPECTs because ASSERT returns from the function, which a constructor does not
        // allow.
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
        chooser->setFocus(Qt::OtherFocusReason);
        EXPECT_EQ(QApplication::focusWidget(), chooser);
    }

    // QTest and sendEvent deliver to the widget they are given, so the choice Qt makes for real
    // keys is repeated here: an open popup comes before the focus widget.
    QWidget* keyTarget() const {
        if (QWidget* popup = QApplication::activePopupWidget()) return popup;
        return QApplication::focusWidget();
    }

    void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        // The target is looked up once, so press and release go to the same widget even when the
        // press opens or closes the list.
        QTest::keyClick(keyTarget(), key, modifiers);
    }

    // One key event per character, carrying the character as its text as a
    // keyboard does (QTest's own typing helpers handle Latin-1 only).
    void type(const QString& text) {
        for (const QChar c : text) {
            QKeyEvent down(QEvent::KeyPress, c.toUpper().unicode(), Qt::NoModifier, QString(c));
            QApplication::sendEvent(keyTarget(), &down);
            QKeyEvent up(QEvent::KeyRelease, c.toUpper().unicode(), Qt::NoModifier, QString(c));
            // Looked up anew, because the press may have opened the list; the release then goes to
            // the popup.
            QApplication::sendEvent(keyTarget(), &up);
        }
    }

    // Gives null while no popup is open, so callers check the result before using it.
    QListWidget* openList() const {
        QWidget* popup = QApplication::activePopupWidget();
        return popup ? popup->findChild<QListWidget*>() : nullptr;
    }

    // The group the list's highlight stands on: where the open list is, and
    // where it opens next time.
    Key highlighted() const {
        // Searches from the chooser and not from the active popup, so it also works while the list
        // is closed. An empty list has current row -1, which gives no key.
        const int row = chooser->findChild<QListWidget*>()->currentRow();
        if (row < 0 || row >= static_cast<int>(groups.size())) return std::nullopt;
        return groups[static_cast<std::size_t>(row)].key;
    }

    QLineEdit* shownText() const { return chooser->findChild<QLineEdit*>(); }
    QToolButton* button() const { return chooser->findChild<QToolButton*>(); }

    // Must stay the first member: members are initialised in the order of their declaration, and
    // window, a QWidget, cannot be built before the application object exists.
    QApplication& app = qtApp();
    // The test's own copy of the list; a reload handler that returns other groups has to change it
    // too, or highlighted() would name the wrong group.
    std::vector<StockGroup> groups;
    QWidget window;
    GroupChooser* chooser = nullptr;
    QLineEdit* other = nullptr;
};

// A step is a key or a typed text; "\b" in a text is Backspace.
struct Step {
    // Neither constructor is explicit, so a braced list can mix keys and texts, as in {"i",
    // Qt::Key_Down}. A text step leaves key at Key_unknown, which is how run() tells the two
    // apart.
    Step(Qt::Key k) : key(k) {}
    Step(const char* utf8) : text(QString::fromUtf8(utf8)) {}
    Qt::Key key = Qt::Key_unknown;
    QString text;
};

// Between two keys the event loop runs, as it does between keystrokes.
void run(Stage& stage, const std::vector<Step>& steps) {
    for (const Step& step : steps) {
        if (step.key != Qt::Key_unknown) {
            stage.press(step.key);
        } else {
            // Sent one character at a time, so "alt\b" becomes three typed letters and a Backspace
            // key, with the event loop run after each.
            for (const QChar c : step.text) {
                if (c == u'\b')
                    stage.press(Qt::Key_Backspace);
                else
                    stage.type(QString(c));
                QApplication::processEvents();
            }
        }
        QApplication::processEvents();
    }
}

struct KeyCase {
    const char* name;
    // An empty start or value means that no group is chosen.
    Key start;
    std::vector<Step> steps;
    Key value;
    const char* text;
    const char* selected; // nullptr: not checked
    bool open;
    // Not optional, unlike value: even with no choice the highlight stands on a row, the first one
    // (10) in the cases that start empty and do not move it.
    std::int32_t highlighted; // the group the list's highlight stands on afterwards
    int changes;              // valueChanged signals
};

// The signal counts follow the choice from key to key. "alt\b" from ALFA: "a" and "al" keep ALFA,
// "alt" moves to ALTIN (1), Backspace returns to "al" and ALFA (2). "İn" passes İLAÇ (1) on its
// way to İNHALER (2). In "alxt" the x is dropped, so the t still makes "alt" and there is one
// change.
TEST(GroupChooserTest, KeyboardRules) {
    // With no choice the highlight already rests on the first row. Down on the closed list
    // therefore chooses ALFA (10), while Right, Down and Return move the open list's highlight
    // from ALFA to ALTIN and choose 20.
    const KeyCase cases[] = {
        // List closed: Up/Down choose without opening, the ends do not wrap.
        {"Down chooses the next group", 20, {Qt::Key_Down}, 30, "IŞIK", "IŞIK", false, 30, 1},
        {"Up chooses the previous group", 20, {Qt::Key_Up}, 10, "ALFA", "ALFA", false, 10, 1},
        {"Up on the first group stays", 10, {Qt::Key_Up}, 10, "ALFA", nullptr, false, 10, 0},
        {"Down on the last group stays", 70, {Qt::Key_Down}, 70, "Vitamin", nullptr, false, 70, 0},
        {"Down with no choice chooses the first group",
         std::nullopt,
         {Qt::Key_Down},
         10,
         "ALFA",
         nullptr,
         false,
         10,
         1},
        {"Up with no choice does nothing", std::nullopt, {Qt::Key_Up}, std::nullopt, "", nullptr, false, 10, 0},
        {"Enter and Escape with the list closed do nothing",
         20,
         {Qt::Key_Return, Qt::Key_Escape},
         20,
         "ALTIN",
         nullptr,
         false,
         20,
         0},
        {"Delete clears the choice", 20, {Qt::Key_Delete}, std::nullopt, "", nullptr, false, 20, 1},

        // The open list: moving moves the highlight only.
        {"Right opens the list on the chosen group", 20, {Qt::Key_Right}, 20, "ALTIN", nullptr, true, 20, 0},
        {"moving in the open list keeps the choice",
         20,
         {Qt::Key_Right, Qt::Key_Down, Qt::Key_Down},
         20,
         "ALTIN",
         nullptr,
         true,
         40,
         0},
        {"the open list stops at its first row",
         20,
         {Qt::Key_Right, Qt::Key_Up, Qt::Key_Up, Qt::Key_Up},
         20,
         "ALTIN",
         nullptr,
         true,
         10,
         0},
        {"Enter chooses the highlighted group",
         20,
         {Qt::Key_Right, Qt::Key_Down, Qt::Key_Down, Qt::Key_Return},
         40,
         "İLAÇ",
         nullptr,
         false,
         40,
         1},
        {"End then Enter chooses the last group",
         20,
         {Qt::Key_Right, Qt::Key_End, Qt::Key_Enter},
         70,
         "Vitamin",
         nullptr,
         false,
         70,
         1},
        {"Escape keeps the choice and puts the highlight back",
         20,
         {Qt::Key_Right, Qt::Key_Down, Qt::Key_Down, Qt::Key_Escape},
         20,
         "ALTIN",
         nullptr,
         false,
         20,
         0},
        {"Enter with no choice chooses the highlighted group",
         std::nullopt,
         {Qt::Key_Right, Qt::Key_Down, Qt::Key_Return},
         20,
         "ALTIN",
         nullptr,
         false,
         20,
         1},
        {"Escape with no choice puts the highlight back",
         std::nullopt,
         {Qt::Key_Right, Qt::Key_Down, Qt::Key_Down, Qt::Key_Escape},
         std::nullopt,
         "",
         nullptr,
         false,
         10,
         0},

        // Typing: Turkish case rules, the untyped rest selected, the list opens.
        {"i finds İLAÇ, not IŞIK", 10, {"i"}, 40, "İLAÇ", "LAÇ", true, 40, 1},
        {"ı finds IŞIK", 10, {"ı"}, 30, "IŞIK", "ŞIK", true, 30, 1},
        {"I finds IŞIK", 10, {"I"}, 30, "IŞIK", "ŞIK", true, 30, 1},
        {"ş finds ŞURUP", 10, {"ş"}, 60, "ŞURUP", "URUP", true, 60, 1},
        {"İn finds İNHALER", 10, {"İn"}, 50, "İNHALER", "HALER", true, 50, 2},
        {"vİt finds the mixed-case Vitamin", 10, {"vİt"}, 70, "Vitamin", "amin", true, 70, 1},
        {"the first name with the prefix wins", 30, {"al"}, 10, "ALFA", "FA", true, 10, 1},
        {"a longer prefix moves on", 10, {"alt"}, 20, "ALTIN", "IN", true, 20, 1},
        {"a character no name continues with is dropped", 10, {"alxt"}, 20, "ALTIN", "IN", true, 20, 1},
        {"no match at all changes nothing but opens the list", 20, {"x"}, 20, "ALTIN", "ALTIN", true, 20, 0},
        {"Backspace shortens and searches again", 10, {"alt\b"}, 10, "ALFA", "FA", true, 10, 2},
        {"Backspace to nothing keeps the choice", 10, {"i\b"}, 40, "İLAÇ", "İLAÇ", true, 40, 1},
        {"Escape after typing and moving keeps the typed choice",
         10,
         {"i", Qt::Key_Down, Qt::Key_Escape},
         40,
         "İLAÇ",
         nullptr,
         false,
         40,
         1},
        {"Enter after typing and moving chooses the highlighted group",
         10,
         {"i", Qt::Key_Down, Qt::Key_Return},
         50,
         "İNHALER",
         nullptr,
         false,
         50,
         2},
    };

    for (const KeyCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A new window for each case, so no open list, typed prefix or highlight carries over from
        // the one before.
        Stage stage;
        stage.chooser->setValue(c.start);
        // Created after setValue, so the starting choice is not counted among the changes.
        QSignalSpy changed(stage.chooser, &GroupChooser::valueChanged);

        run(stage, c.steps);

        EXPECT_EQ(stage.chooser->value(), c.value);
        EXPECT_EQ(stage.chooser->text(), QString::fromUtf8(c.text));
        // Null leaves the selection unchecked; comparing with "" would demand that nothing is
        // selected.
        if (c.selected) {
            EXPECT_EQ(stage.shownText()->selectedText(), QString::fromUtf8(c.selected));
        }
        EXPECT_EQ(stage.chooser->isListOpen(), c.open);
        EXPECT_EQ(stage.highlighted(), Key(c.highlighted));
        EXPECT_EQ(changed.count(), c.changes);
    }
}

TEST(GroupChooserTest, ButtonOpensTheListAndAClickOnARowChooses) {
    Stage stage;
    stage.chooser->setValue(20);
    QSignalSpy changed(stage.chooser, &GroupChooser::valueChanged);

    QTest::mouseClick(stage.button(), Qt::LeftButton);
    // ASSERT here and on the list pointer, because the steps below use the open list.
    ASSERT_TRUE(stage.chooser->isListOpen());
    QListWidget* list = stage.openList();
    ASSERT_NE(list, nullptr);
    QStringList shown;
    // The rows keep the order of the groups, with IŞIK before İLAÇ as in the Turkish alphabet, so
    // ALTIN (20) is row 1.
    for (int row = 0; row < list->count(); ++row) shown << list->item(row)->text();
    EXPECT_EQ(shown, QStringList({"ALFA", "ALTIN", "IŞIK", "İLAÇ", "İNHALER", "ŞURUP", "Vitamin"}));
    EXPECT_EQ(list->currentRow(), 1);

    // Hovering moves the highlight, not the choice.
    QTest::mouseMove(list->viewport(), list->visualItemRect(list->item(4)).center());
    EXPECT_EQ(stage.highlighted(), Key(50));
    EXPECT_EQ(stage.chooser->value(), Key(20));

    // visualItemRect is in the viewport's coordinates, so the click goes to the viewport and not
    // to the list widget. Row 5 is ŞURUP, key 60.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(5)).center());
    EXPECT_FALSE(stage.chooser->isListOpen());
    EXPECT_EQ(stage.chooser->value(), Key(60));
    EXPECT_EQ(stage.chooser->text(), "ŞURUP");
    EXPECT_EQ(stage.highlighted(), Key(60));
    EXPECT_EQ(changed.count(), 1);
    // Closing the popup must leave the focus on the chooser, so that the next key reaches it.
    EXPECT_EQ(QApplication::focusWidget(), stage.chooser);
}

// Presses that the window system gives the popup while it is open, at places
// outside it, close it without a choice.
TEST(GroupChooserTest, ClosingWithoutAChoiceKeepsTheChoiceAndPutsTheHighlightBack) {
    Stage stage;
    stage.chooser->setValue(20);
    // One spy serves all three ways of closing, so the count must still be 0 after the last.
    QSignalSpy changed(stage.chooser, &GroupChooser::valueChanged);

    auto openAndMove = [&] {
        // Key_Right goes to the focus widget while the list is closed, so the focus is first put
        // on the chooser again. Two steps down from ALTIN then reach İLAÇ (40), which makes a
        // highlight that is not put back visible.
        stage.chooser->setFocus(Qt::OtherFocusReason);
        stage.press(Qt::Key_Right);
        stage.press(Qt::Key_Down);
        stage.press(Qt::Key_Down);
        ASSERT_TRUE(stage.chooser->isListOpen());
        ASSERT_EQ(stage.highlighted(), Key(40));
    };
    auto expectUnchanged = [&](const char* how) {
        SCOPED_TRACE(how);
        EXPECT_FALSE(stage.chooser->isListOpen());
        EXPECT_EQ(stage.chooser->value(), Key(20));
        EXPECT_EQ(stage.chooser->text(), "ALTIN");
        EXPECT_EQ(stage.highlighted(), Key(20));
        EXPECT_EQ(changed.count(), 0);
    };
    // The popup has the mouse while it is open and gets the press; the
    // release goes to the window under the mouse once the popup has closed.
    auto pressOutsidePopupAt = [&](QWidget* where) {
        // Taken before the press, because the press may close the popup and then there is no
        // active one to ask.
        QWidget* popup = QApplication::activePopupWidget();
        ASSERT_NE(popup, nullptr);
        const QPoint global = where->mapToGlobal(where->rect().center());
        // The position is converted to the popup's own coordinates and may lie outside its
        // rectangle, which is what makes it a press outside.
        QTest::mousePress(popup->windowHandle(), Qt::LeftButton, {}, popup->mapFromGlobal(global));
        QApplication::processEvents(); // a press Qt passes on to the widget under the mouse is posted
        // Decided after the press: a popup still open gets the release, otherwise the main window
        // does.
        QWindow* under = QApplication::activePopupWidget() ? popup->windowHandle() : stage.window.windowHandle();
        QTest::mouseRelease(under, Qt::LeftButton, {}, under->mapFromGlobal(global));
        // The offscreen platform activates every window it shows, the popup
        // too, which desktops do not; give the activation back to the window.
        QApplication::processEvents();
        stage.window.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&stage.window));
    };

    openAndMove();
    pressOutsidePopupAt(stage.other);
    expectUnchanged("a click outside the list");

    // The press on the button closes the list; it must not open it again.
    openAndMove();
    pressOutsidePopupAt(stage.button());
    expectUnchanged("a click on the drop-down button");

    openAndMove();
    // No mouse is involved here; moving the focus alone has to close the list.
    stage.other->setFocus(Qt::TabFocusReason);
    expectUnchanged("the focus leaving the chooser");
}

// Keys move the highlight even while the mouse rests over another row, also
// when the list scrolls under it.
TEST(GroupChooserTest, TheRestingMouseDoesNotTakeTheHighlightBack) {
    std::vector<StockGroup> rows;
    // Adding 100 gives every name three digits, "GRUP 101" to "GRUP 130", so the order of the
    // names is also that of the keys.
    for (int i = 1; i <= 30; ++i) rows.push_back(group(i, ("GRUP " + std::to_string(100 + i)).c_str()));
    Stage stage(std::move(rows));
    stage.chooser->setValue(1);
    stage.press(Qt::Key_Right);
    QListWidget* list = stage.openList();
    ASSERT_NE(list, nullptr);
    // Row 2 holds key 3, and the mouse stays there for the rest of the test.
    QTest::mouseMove(list->viewport(), list->visualItemRect(list->item(2)).center());
    ASSERT_EQ(stage.highlighted(), Key(3));

    stage.press(Qt::Key_End);
    EXPECT_EQ(stage.highlighted(), Key(30));
    // Home goes to key 1 and Down to key 2, right beside the row under the mouse; a highlight
    // taken back would read 3.
    stage.press(Qt::Key_Home);
    stage.press(Qt::Key_Down);
    EXPECT_EQ(stage.highlighted(), Key(2));
    stage.press(Qt::Key_Return);
    EXPECT_EQ(stage.chooser->value(), Key(2));
}

TEST(GroupChooserTest, CtrlRReloadsFindsTheChoiceAgainAndOpensTheList) {
    Stage stage;
    stage.chooser->setValue(20);
    QSignalSpy changed(stage.chooser, &GroupChooser::valueChanged);

    // A new group that sorts first shifts the chosen one down a row.
    int calls = 0;
    // The handler changes stage.groups and returns a copy of it, so the test's rows and the
    // chooser's stay the same.
    stage.chooser->setReloadHandler([&] {
        ++calls;
        stage.groups = sampleGroups();
        stage.groups.insert(stage.groups.begin(), group(5, "AÇIK"));
        return stage.groups;
    });
    stage.press(Qt::Key_Right);
    stage.press(Qt::Key_Down);
    // The list is open, so the key goes to its popup. The highlight was on IŞIK (30) and must come
    // back to the chosen ALTIN, now in row 2 after AÇIK and ALFA.
    stage.press(Qt::Key_R, Qt::ControlModifier);

    EXPECT_EQ(calls, 1);
    EXPECT_EQ(stage.chooser->value(), Key(20));
    EXPECT_EQ(stage.chooser->text(), "ALTIN");
    EXPECT_EQ(stage.highlighted(), Key(20));
    ASSERT_TRUE(stage.chooser->isListOpen());
    EXPECT_EQ(stage.openList()->count(), 8);
    EXPECT_EQ(stage.openList()->item(0)->text(), "AÇIK");
    EXPECT_EQ(stage.openList()->currentRow(), 2);
    // The row moved but the key did not, so no change is announced.
    EXPECT_EQ(changed.count(), 0);

    // The chosen group is gone after the next reload.
    stage.chooser->setReloadHandler([&] {
        stage.groups = sampleGroups();
        stage.groups.erase(stage.groups.begin() + 1);
        return stage.groups;
    });
    // Index 1 of the fresh sample list is ALTIN, the chosen group. Six groups remain, the choice
    // is cleared, and that is the one signal counted.
    stage.press(Qt::Key_R, Qt::ControlModifier);

    EXPECT_EQ(stage.chooser->value(), std::nullopt);
    EXPECT_EQ(stage.chooser->text(), "");
    EXPECT_TRUE(stage.chooser->isListOpen());
    EXPECT_EQ(stage.openList()->count(), 6);
    EXPECT_EQ(changed.count(), 1);
}

TEST(GroupChooserTest, AFailingReloadPassesItsErrorOnAndShowsTheListAsItIs) {
    Stage stage;
    stage.chooser->setValue(20);
    // The return type is written out because a lambda that only throws would otherwise return void
    // and not fit a handler that returns groups.
    stage.chooser->setReloadHandler([]() -> std::vector<StockGroup> { throw std::runtime_error("connection lost"); });

    // Called directly, so the exception reaches EXPECT_THROW without passing through Qt's event
    // delivery.
    EXPECT_THROW(stage.chooser->reload(), std::runtime_error);

    EXPECT_FALSE(stage.chooser->isListOpen());
    EXPECT_EQ(stage.chooser->value(), std::nullopt);
    EXPECT_EQ(stage.chooser->text(), "");
    // With the sample groups, Down and "a" would both choose ALFA; after the failure neither finds
    // a group or opens the list.
    stage.press(Qt::Key_Down);
    stage.type("a");
    EXPECT_EQ(stage.chooser->value(), std::nullopt);
    EXPECT_FALSE(stage.chooser->isListOpen());
}

// A name longer than the field (the column holds 60 characters and more) is
// cut short there and in the list's row with "…", and shows whole in a
// tooltip; a short one is shown as it is, without a tooltip. Typing selects
// the part not typed as far as it is shown.
TEST(GroupChooserTest, ALongNameIsCutShortWithAnEllipsisAndWholeInATooltip) {
    const char* const longName = "KAMU ÖDEME GRUBU: SOLUNUM SİSTEMİ İLAÇLARI VE İNHALER CİHAZLARI";
    const QString whole = QString::fromUtf8(longName);
    ASSERT_GE(whole.size(), 60);
    Stage stage({group(10, "ALFA"), group(20, longName)});
    QLineEdit* field = stage.shownText();
    const auto tooltipOver = [&stage](QWidget* widget) {
        QToolTip::hideText();
        const QPoint at = widget->rect().center();
        QHelpEvent help(QEvent::ToolTip, at, widget->mapToGlobal(at));
        QApplication::sendEvent(widget, &help);
        return QToolTip::isVisible() ? QToolTip::text() : QString();
    };

    stage.chooser->setValue(20);
    EXPECT_EQ(stage.chooser->text(), whole);
    const QString shown = field->text();
    ASSERT_TRUE(shown.endsWith(QChar(0x2026))) << shown.toStdString();
    EXPECT_TRUE(whole.startsWith(shown.chopped(1))) << shown.toStdString();
    EXPECT_GT(shown.size(), 10) << "as much of the name as fits";
    const int room =
        field->width() - field->textMargins().right() - 2 * field->style()->pixelMetric(QStyle::PM_DefaultFrameWidth);
    EXPECT_LE(field->fontMetrics().horizontalAdvance(shown), room);
    EXPECT_EQ(field->selectedText(), shown) << "the whole name selected, as far as it is shown";
    EXPECT_EQ(tooltipOver(stage.chooser), whole);

    // Typing selects the rest, as far as it is shown.
    stage.press(Qt::Key_Escape);
    run(stage, {"kamu"});
    EXPECT_EQ(stage.chooser->value(), Key(20));
    EXPECT_EQ(field->selectedText(), shown.mid(4));
    stage.press(Qt::Key_Escape);

    stage.chooser->setValue(10);
    EXPECT_EQ(field->text(), "ALFA");
    EXPECT_EQ(tooltipOver(stage.chooser), "");

    QTest::mouseClick(stage.button(), Qt::LeftButton);
    QListWidget* list = stage.openList();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->textElideMode(), Qt::ElideRight);
    EXPECT_EQ(list->item(0)->toolTip(), "");
    EXPECT_EQ(list->item(1)->toolTip(), whole);
    EXPECT_GT(list->fontMetrics().horizontalAdvance(whole), list->visualItemRect(list->item(1)).width());
}

TEST(GroupChooserTest, SetValueHoldsOnlyKeysTheListHas) {
    Stage stage;
    QSignalSpy changed(stage.chooser, &GroupChooser::valueChanged);
    EXPECT_EQ(stage.chooser->value(), std::nullopt);

    stage.chooser->setValue(40);
    EXPECT_EQ(stage.chooser->value(), Key(40));
    EXPECT_EQ(stage.chooser->text(), "İLAÇ");
    EXPECT_EQ(stage.highlighted(), Key(40));
    // Setting the key already held sends no second signal, so the count stays at 1.
    stage.chooser->setValue(40);
    EXPECT_EQ(changed.count(), 1);

    // A key the list lacks clears the choice of 40 instead of keeping it, and that counts as the
    // second change.
    stage.chooser->setValue(99);
    EXPECT_EQ(stage.chooser->value(), std::nullopt);
    EXPECT_EQ(stage.chooser->text(), "");
    EXPECT_EQ(changed.count(), 2);

    stage.chooser->setValue(10);
    stage.chooser->setGroups({});
    EXPECT_EQ(stage.chooser->value(), std::nullopt);
    EXPECT_EQ(stage.chooser->text(), "");
    // Key 10 was valid a moment ago but is unknown to the emptied list, so it is refused like 99.
    stage.chooser->setValue(10);
    EXPECT_EQ(stage.chooser->value(), std::nullopt);
}

TEST(GroupChooserTest, AnEmptyGroupListShowsNothingAndHoldsNull) {
    Stage stage(std::vector<StockGroup>{});
    QSignalSpy changed(stage.chooser, &GroupChooser::valueChanged);

    // Zero is looked up like other keys and, not being in the list, leaves the value empty without
    // a signal.
    stage.chooser->setValue(0);
    EXPECT_EQ(stage.chooser->value(), std::nullopt);
    // Each of these steps would choose a group or open the list if there were one; here they must
    // leave value, text and list alone.
    run(stage, {Qt::Key_Down, Qt::Key_Right, "a"});

    EXPECT_EQ(stage.chooser->value(), std::nullopt);
    EXPECT_EQ(stage.chooser->text(), "");
    EXPECT_FALSE(stage.chooser->isListOpen());
    EXPECT_EQ(changed.count(), 0);
}

} // namespace
} // namespace tesvira
