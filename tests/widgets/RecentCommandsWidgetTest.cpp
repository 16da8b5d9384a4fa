/*
 * Shows the recent commands card on top of a launched application state, records commands through
 * the model and checks the rows that result. Data goes both ways: a new record rebuilds the list,
 * while the delete button, the context menu and the confirmed clear-all change the model's
 * records. Ages and the copied mark follow the fixture's manual clock, and alerts are answered
 * from a script, so no test waits on a timer or a dialog. Row pointers hold only until the list is
 * rebuilt, which is why tests fetch them again after adding a record.
 */
#include "widgets/RecentCommandsWidget.h"

#include "model/AppStateFixture.h"
#include "model/QtColor.h"
#include "platform/qt/AlertPresenter.h"
#include "platform/qt/AppearanceNotifier.h"
#include "platform/qt/Clipboard.h"
#include "platform/qt/PlainText.h"
#include "theme/ThemePreset.h"
#include "widgets/RecentCommandRow.h"
#include "widgets/TileSymbolButton.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTimer>

#include <chrono>

namespace vantile {
namespace {

using namespace std::chrono_literals;

// The scripted presenter is declared before the scope that installs it, so it is built first and
// outlives the scope. Tests queue an answer before the click that raises the alert.
class RecentCommandsWidgetTest : public AppStateTest {
protected:
    RecentCommandsWidgetTest()
        : m_alertScope(m_alerts)
    {
    }

    // The card as the sidebar builds it (ten entries, five rows), shown in a
    // window of the column's width so rows get their geometry.
    RecentCommandsWidget& show(const std::shared_ptr<AppState>& state)
    {
        // Replacing the window deletes the previous one together with its card, so a reference
        // returned by an earlier call must not be used after this.
        m_window = std::make_unique<QWidget>();
        m_window->resize(178, 400);
        m_card = new RecentCommandsWidget(
            state->widgetData(), [this] { ++m_dismissals; }, 10, 5, m_window.get());
        // The card ends at y = 360 and the window at 400, which leaves a free strip below the card
        // for pointAway().
        m_card->setGeometry(0, 0, 178, 360);
        m_window->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(m_window.get()));
        return *m_card;
    }

    // Commands are numbered from 0 in the order they are recorded, so the newest, which the card
    // lists first, ends in count - 1.
    void record(const std::shared_ptr<AppState>& state, int count)
    {
        for (int i = 0; i < count; ++i)
            state->widgetData().addRecentCommand("make target" + std::to_string(i), "Terminal 1");
    }

    // The pointer over a widget, as the window system moves it.
    void pointAt(QWidget* widget)
    {
        QTest::mouseMove(m_window->windowHandle(), widget->mapTo(m_window.get(), widget->rect().center()));
    }
    // Near the bottom right corner, inside the window but below the card, so the pointer leaves
    // the rows without leaving the window.
    void pointAway() { QTest::mouseMove(m_window->windowHandle(), QPoint(170, 395)); }

    ScriptedAlertPresenter m_alerts;
    ScopedAlertPresenter m_alertScope;
    std::unique_ptr<QWidget> m_window;
    RecentCommandsWidget* m_card = nullptr;
    int m_dismissals = 0;
};

// findChildren() searches the whole subtree, so nested labels are included, hidden ones too;
// callers check visibility separately.
QStringList labelTexts(QWidget* widget)
{
    QStringList texts;
    for (auto* label : widget->findChildren<QLabel*>())
        texts << label->text();
    return texts;
}

TEST_F(RecentCommandsWidgetTest, NoRecordsShowTheEmptyStateAndNoTrash)
{
    auto state = launch();
    auto& card = show(state);
    EXPECT_TRUE(card.emptyState()->isVisible());
    EXPECT_FALSE(card.list()->isVisible());
    EXPECT_TRUE(labelTexts(card.emptyState()).contains(QStringLiteral("No commands yet")));
    EXPECT_TRUE(labelTexts(card.emptyState())
                    .contains(QStringLiteral("Commands will appear here as you type in the terminal.")));
    EXPECT_FALSE(card.clearAllButton()->isVisible());
    // Its three lines stay together, 8 points apart, in a card as tall as
    // they need (not as tall as the list would be).
    card.resize(card.width(), card.sizeHint().height());
    // Lets the layout settle at the new height before positions are read.
    QApplication::processEvents();
    const auto labels = card.emptyState()->findChildren<QLabel*>();
    ASSERT_EQ(labels.size(), 2);
    // The gap from the bottom of the first label to the top of the second. Spare height shared out
    // between them would make it larger.
    EXPECT_EQ(labels[1]->y() - (labels[0]->y() + labels[0]->height()), 8);
    EXPECT_LT(card.emptyState()->height(), RecentCommandsWidget::listHeight(5));
    EXPECT_EQ(card.dismissButton()->toolTip(), plainToolTip(QStringLiteral("Hide recent commands")));
    EXPECT_EQ(card.dismissButton()->accessibleName(), QStringLiteral("Dismiss recent commands"));
    QTest::mouseClick(card.dismissButton(), Qt::LeftButton);
    EXPECT_EQ(m_dismissals, 1);
}

// Dividers stand between rows, so there is one fewer than rows, and the rows stop at ten: 12
// records give 10 rows and 9 dividers, with "make target11" on top. The area keeps its height of
// 212 for one row as for ten, so a short list leaves space and a long one scrolls.
TEST_F(RecentCommandsWidgetTest, TheNewestTenAreListedWithDividersInAFixedFiveRowArea)
{
    struct Case {
        int records;
        int rows;
        int dividers;
    };
    for (const Case& c : {Case{1, 1, 0}, Case{5, 5, 4}, Case{12, 10, 9}}) {
        SCOPED_TRACE(c.records);
        auto state = launch();
        record(state, c.records);
        auto& card = show(state);
        const auto rows = card.commandRows();
        ASSERT_EQ(int(rows.size()), c.rows);
        EXPECT_EQ(card.dividerCount(), c.dividers);
        EXPECT_EQ(rows.front()->commandText(), QString::fromStdString("make target" + std::to_string(c.records - 1)))
            << "newest first";
        EXPECT_EQ(card.list()->height(), 212);
        EXPECT_EQ(RecentCommandsWidget::listHeight(5), 212);
        EXPECT_TRUE(card.clearAllButton()->isVisible());
        // Five rows show at once; the rest are reached by scrolling.
        EXPECT_EQ(card.list()->verticalScrollBar()->maximum() > 0, c.rows > 5);
    }
}

// Ages are worked out when the list is built and rounded down. The first command is 3 min + 45 s
// old when the card is shown and reads "3m ago"; the second reads "45s ago". Two minutes later the
// texts are unchanged until "pwd" is recorded; then the second command, 2 min 45 s old, reads "2m
// ago".
TEST_F(RecentCommandsWidgetTest, RowsShowTheCommandPaneAndOneAgeForTheWholeBuild)
{
    auto state = launch();
    state->widgetData().addRecentCommand("git status <b>x</b>", "");
    m_clock.advance(3min);
    state->widgetData().addRecentCommand("ls -la", "build & run");
    m_clock.advance(45s);
    auto& card = show(state);
    auto rows = card.commandRows();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0]->timeText(), QStringLiteral("45s ago"));
    EXPECT_EQ(rows[0]->paneText(), QStringLiteral("build & run"));
    EXPECT_EQ(rows[1]->commandText(), QStringLiteral("git status <b>x</b>"));
    EXPECT_EQ(rows[1]->timeText(), QStringLiteral("3m ago"));
    EXPECT_EQ(rows[1]->paneText(), QStringLiteral("Terminal")) << "an empty title";
    // Commands and pane titles are free text, so the labels must not take "<b>" for markup or "&"
    // for anything but itself.
    for (auto* label : rows[1]->findChildren<QLabel*>())
        EXPECT_EQ(label->textFormat(), Qt::PlainText);
    // Relies on the order in which the row creates its labels: the pane's is the second.
    auto* pane = rows[1]->findChildren<QLabel*>().at(1);
    EXPECT_EQ(pane->palette().color(QPalette::WindowText), toQColor(AppTheme::ansiCyan));

    // No timer: the ages move only when the list is built again.
    m_clock.advance(2min);
    EXPECT_EQ(card.commandRows()[0]->timeText(), QStringLiteral("45s ago"));
    state->widgetData().addRecentCommand("pwd", "Terminal 2");
    // Fetched again because the new record made the card build its list anew; the earlier pointers
    // belong to the old rows.
    rows = card.commandRows();
    EXPECT_EQ(rows[0]->timeText(), QStringLiteral("0s ago"));
    EXPECT_EQ(rows[1]->timeText(), QStringLiteral("2m ago"));
}

TEST_F(RecentCommandsWidgetTest, TheCategoryTableIsExactAndCaseSensitive)
{
    struct Case {
        const char* category;
        const char* symbol;
        QColor color;
    };
    // The last two entries check the fallback: "go" in lower case and an empty category get the
    // same symbol and colour as "Shell". The colours are read from the theme here, so the
    // expectations follow the current preset instead of fixed values.
    const Case cases[] = {
        {"Frontend", "globe", toQColor(accent(AppTheme::currentPreset()))},
        {"DevOps", "server.rack", toQColor(AppTheme::ansiCyan)},
        {"Git", "arrow.triangle.branch", toQColor(AppTheme::ansiYellow)},
        {"Rust", "wrench", toQColor(AppTheme::ansiRed)},
        {"Python", "chevron.left.forwardslash.chevron.right", toQColor(AppTheme::ansiBlue)},
        {"Go", "gorilla", toQColor(AppTheme::ansiCyan)},
        {"Swift", "bird", toQColor(AppTheme::ansiMagenta)},
        {"Network", "network", toQColor(AppTheme::ansiGreen)},
        {"SSH", "lock.shield", toQColor(AppTheme::ansiYellow)},
        {"Navigation", "folder", toQColor(AppTheme::textMuted())},
        {"Files", "doc.text", toQColor(AppTheme::textMuted())},
        {"Shell", "terminal", toQColor(AppTheme::textSecondary())},
        {"go", "terminal", toQColor(AppTheme::textSecondary())},
        {"", "terminal", toQColor(AppTheme::textSecondary())},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.category);
        EXPECT_EQ(RecentCommandRow::categoryIcon(c.category).name(), QString::fromLatin1(c.symbol));
        EXPECT_EQ(RecentCommandRow::categoryColor(c.category), c.color);
    }
    // A row draws its record's category.
    auto state = launch();
    // No category is passed in: the model derives it from the command text, and the row must pick
    // it up from the record.
    state->widgetData().addRecentCommand("go build ./...", "Terminal 1");
    auto& card = show(state);
    EXPECT_EQ(card.commandRows().front()->categorySymbol()->symbol().name(), QStringLiteral("gorilla"));
}

// A later copy does not prolong the mark set by an earlier one. The first copy is at 0 ms and the
// second at 600 ms; at 1199 ms the check is still shown and at 1200 ms it is gone, though the
// second copy is just 600 ms old. The same row pointer is used throughout, so copying must not
// rebuild the list.
TEST_F(RecentCommandsWidgetTest, AClickCopiesAndEachCopyShowsTheCheckForItsOwnSecondAndAFifth)
{
    auto state = launch();
    state->widgetData().addRecentCommand("echo '<i>hi</i>' && ls", "Terminal 1");
    auto& card = show(state);
    RecentCommandRow* row = card.commandRows().front();
    // A known other value, so that the comparison after the click proves that the click wrote to
    // the clipboard.
    Clipboard::setText(QStringLiteral("before"));
    QTest::mouseClick(row->entry(), Qt::LeftButton, {}, QPoint(60, 8));
    EXPECT_EQ(Clipboard::text(), QStringLiteral("echo '<i>hi</i>' && ls"));
    EXPECT_FALSE(QApplication::clipboard()->mimeData()->hasHtml()) << "plain text only";
    EXPECT_TRUE(row->isCopied());
    EXPECT_EQ(row->copyButton()->symbol().name(), QStringLiteral("checkmark"));
    EXPECT_EQ(row->copyButton()->color(), toQColor(accent(AppTheme::currentPreset())));

    m_clock.advance(600ms);
    QTest::mouseClick(row->copyButton(), Qt::LeftButton);
    m_clock.advance(599ms);
    EXPECT_TRUE(row->isCopied());
    m_clock.advance(1ms);
    EXPECT_FALSE(row->isCopied()) << "1.2 s after the first copy, a later one notwithstanding";
    EXPECT_EQ(row->copyButton()->symbol().name(), QStringLiteral("doc.on.doc"));
    EXPECT_EQ(row->copyButton()->toolTip(), plainToolTip(QStringLiteral("Copy command")));
    EXPECT_EQ(row->copyButton()->accessibleName(), QStringLiteral("Copy command echo '<i>hi</i>' && ls"));
}

TEST_F(RecentCommandsWidgetTest, TheDeleteButtonKeepsItsPlaceAndTakesClicksOnlyWhileTheRowIsHovered)
{
    auto state = launch();
    record(state, 2);
    auto& card = show(state);
    pointAway();
    RecentCommandRow* row = card.commandRows().front();
    // Read while the button is hidden. The same rectangle is expected once it shows, so the row's
    // other parts do not shift when the pointer enters.
    const QRect place = row->deleteButton()->geometry();
    EXPECT_FALSE(row->deleteButton()->isVisible());
    EXPECT_TRUE(place.isValid()) << "it keeps its space while hidden";

    // A click where it sits, the pointer not over the row before: nothing.
    QTest::mouseClick(row, Qt::LeftButton, {}, place.center());
    EXPECT_EQ(state->widgetData().recentCommands().size(), 2u);

    // The hover has to come from a pointer move through the window, since the click sent to the
    // row above does not count as one.
    pointAt(row->entry());
    ASSERT_TRUE(row->isHovered());
    EXPECT_TRUE(row->deleteButton()->isVisible());
    EXPECT_EQ(row->deleteButton()->geometry(), place);
    EXPECT_EQ(row->deleteButton()->toolTip(), plainToolTip(QStringLiteral("Delete command")));
    pointAway();
    EXPECT_FALSE(row->deleteButton()->isVisible());

    // Hovering comes first here, as the button takes clicks only while it is shown. The front row
    // holds "make target1", so "make target0" is what remains.
    pointAt(row->deleteButton());
    QTest::mouseClick(row->deleteButton(), Qt::LeftButton);
    ASSERT_EQ(state->widgetData().recentCommands().size(), 1u);
    EXPECT_EQ(state->widgetData().recentCommands().front().command, "make target0");
}

TEST_F(RecentCommandsWidgetTest, TheContextMenuCopiesOrDeletes)
{
    auto state = launch();
    record(state, 2);
    auto& card = show(state);
    RecentCommandRow* row = card.commandRows().front();
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(10, 10), row->mapToGlobal(QPoint(10, 10)));
    // The call has to return with the menu still open, so the menu must not block in an event loop
    // of its own; the test then finds it as a child of the row.
    QApplication::sendEvent(row->entry(), &event);
    auto* menu = row->findChild<QMenu*>();
    ASSERT_NE(menu, nullptr);
    const auto actions = menu->actions();
    ASSERT_EQ(actions.size(), 3);
    EXPECT_EQ(actions[0]->text(), QStringLiteral("Copy"));
    EXPECT_TRUE(actions[1]->isSeparator());
    EXPECT_EQ(actions[2]->text(), QStringLiteral("Delete"));
    // Triggering the action directly does what choosing the entry would do, without moving a
    // pointer over the menu.
    actions[0]->trigger();
    EXPECT_EQ(Clipboard::text(), QStringLiteral("make target1"));
    EXPECT_TRUE(row->isCopied());
    menu->close();
    // Deferred deletions run on an event loop turn and none comes between close() and here, so the
    // action can still be triggered. After it the row may be gone, so only the model is read.
    actions[2]->trigger();
    ASSERT_EQ(state->widgetData().recentCommands().size(), 1u);
    EXPECT_EQ(state->widgetData().recentCommands().front().command, "make target0");
}

// The alert is answered twice, first with Cancel and then with Clear All. The records must survive
// the first answer and go with the second, after which the card falls back to the empty state by
// itself.
TEST_F(RecentCommandsWidgetTest, ClearAllAsksFirstAndOnlyClearAllEmptiesTheList)
{
    auto state = launch();
    record(state, 3);
    auto& card = show(state);
    EXPECT_EQ(card.clearAllButton()->toolTip(), plainToolTip(QStringLiteral("Clear all recent commands")));
    EXPECT_EQ(card.clearAllButton()->accessibleName(), QStringLiteral("Clear all recent commands"));

    // The answer is queued before the click because the alert is raised and answered while the
    // click is handled.
    m_alerts.queueButton(QStringLiteral("Cancel"));
    QTest::mouseClick(card.clearAllButton(), Qt::LeftButton);
    ASSERT_EQ(m_alerts.requests().size(), 1u);
    const AlertRequest& asked = m_alerts.requests().front();
    EXPECT_EQ(asked.title, QStringLiteral("Clear all recent commands?"));
    EXPECT_EQ(asked.message,
              QStringLiteral("This removes every command from the list. It does not affect your shell history."));
    ASSERT_EQ(asked.buttons.size(), 2u);
    // The destructive button comes first and the cancelling one second; the roles are checked as
    // well as the order, since they tell the presenter how to treat each button.
    EXPECT_EQ(asked.buttons[0].text, QStringLiteral("Clear All"));
    EXPECT_EQ(asked.buttons[0].role, AlertButton::Role::Destructive);
    EXPECT_EQ(asked.buttons[1].role, AlertButton::Role::Cancel);
    EXPECT_EQ(state->widgetData().recentCommands().size(), 3u);

    m_alerts.queueButton(QStringLiteral("Clear All"));
    QTest::mouseClick(card.clearAllButton(), Qt::LeftButton);
    EXPECT_TRUE(state->widgetData().recentCommands().empty());
    EXPECT_TRUE(card.emptyState()->isVisible());
    EXPECT_FALSE(card.clearAllButton()->isVisible());
}

TEST_F(RecentCommandsWidgetTest, RowsAndTheEmptyStateTakeTheAppearanceInPlace)
{
    auto state = launch();
    record(state, 1);
    auto& card = show(state);
    // Looks the row and its first label up at each call, so the check holds whether the card
    // recolours its rows or replaces them.
    const auto commandColor = [&] {
        return card.commandRows().front()->findChildren<QLabel*>().front()->palette().color(QPalette::WindowText);
    };
    EXPECT_EQ(commandColor(), toQColor(AppTheme::darkTextPrimary));
    // Changing the mode alone tells no widget; the notification after it is what makes the card
    // take the new colours.
    AppTheme::setLightMode(true);
    AppearanceNotifier::shared().notify(AppearanceNotifier::Change::Appearance);
    EXPECT_EQ(commandColor(), toQColor(AppTheme::lightTextPrimary));
    const QImage light = card.grab().toImage();
    // Samples the card's background in the middle, 4 pixels below the top edge, clear of the
    // contents. rgb() compares the 8-bit channels and leaves out how each colour is stored.
    EXPECT_EQ(light.pixelColor(light.width() / 2, 4).rgb(), toQColor(AppTheme::lightCardBackground).rgb());
    // The mode is shared by the whole process, so dark is set again for the tests that follow, and
    // the way back is checked too.
    AppTheme::setLightMode(false);
    AppearanceNotifier::shared().notify(AppearanceNotifier::Change::Appearance);
    EXPECT_EQ(commandColor(), toQColor(AppTheme::darkTextPrimary));
}

} // namespace
} // namespace vantile
