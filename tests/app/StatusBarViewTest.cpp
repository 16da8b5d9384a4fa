/*
 * Runs a status bar over a live application state and checks the texts, visibility and colours it
 * shows as pane sessions start, run and exit, and as the sidebars are shown or hidden. Each test
 * launches a state through the fixture, builds the bar over that state's own objects, changes the
 * state and then reads the bar's items back. The session test starts real shells, so it has to
 * wait for them to run or exit before it looks at the bar; the sidebar test needs none.
 */
#include "app/StatusBarView.h"

#include "common/TestSupport.h"
#include "model/AppStateFixture.h"
#include "widgets/SymbolIcon.h"
#include "sessions/PTYSession.h"

#include "platform/qt/PlainText.h"
#include <QLabel>

#include <QTest>

#include <filesystem>

using namespace vantile;

namespace {

QColor qColor(Color color)
{
    return QColor::fromRgbF(color.red, color.green, color.blue, color.alpha);
}

class StatusBarViewTest : public AppStateTest {
protected:
    // A store whose panes run /bin/sh, laid out as a rows × columns grid.
    std::shared_ptr<AppState> launchGrid(int rows, int columns, bool shells)
    {
        auto state = shells ? launch() : launchWithoutShells();
        // The shell and the grid are set before the loop below asks for the sessions, since the
        // loop covers the panes that exist at that moment: 2 rows × 2 columns give the four panes
        // behind "4 Panes".
        state->terminalSettings().setDefaultShell("/bin/sh");
        state->layouts().setCurrentLayout(LayoutType::custom);
        state->layouts().setCustomGridRows(rows);
        state->layouts().setCustomGridColumns(columns);
        for (const QUuid& id : state->layouts().currentPaneIDs())
            state->sessionManager().session(id, std::nullopt);
        return state;
    }
    // The session must not be null, as each poll dereferences it. False means the state was not
    // reached within the limit, so callers wrap the call in an assertion.
    static bool waitRunning(const std::shared_ptr<PTYSession>& session, bool running)
    {
        return test::waitUntil([&] { return session->isRunning() == running; }, 10000);
    }
    static void endShell(const std::shared_ptr<PTYSession>& session)
    {
        // A shell that has not started yet also reports that it is not running. Without this first
        // wait the last one could pass before the shell had ever run.
        ASSERT_TRUE(waitRunning(session, true));
        session->writeInput("exit\n", false);
        ASSERT_TRUE(waitRunning(session, false));
    }
};

TEST_F(StatusBarViewTest, ShowsLayoutPanesShellAndConnectionByTheStateOfTheSessions)
{
    if (!std::filesystem::exists("/bin/sh"))
        GTEST_SKIP() << "no /bin/sh";
    // Pinned so that the expected accent does not depend on the preset an earlier test left
    // behind.
    AppTheme::setCurrentPreset(ThemePreset::green);
    const QColor secondary = qColor(AppTheme::textSecondary());
    const QColor red = qColor(AppTheme::ansiRed);
    const QColor accentColour = qColor(accent(ThemePreset::green));

    enum class Setup { OneRunning, ActiveExitedOtherRuns, OnlyPaneExited, NoActiveOthersRun, NoSessions };
    struct Case {
        const char* name;
        Setup setup;
        int rows, columns;
        const char* panes;
        bool shellShown;
        const char* word;
        QColor wordColour, dotColour;
    };
    // Word and colour answer different questions. The word follows the active pane, so an exited
    // one still reads "Connected"; red means that no shell runs at all. The third row therefore
    // shows "Connected" in red, and the fourth "Disconnected" in the secondary colour with an
    // accent dot.
    const Case cases[] = {
        {"one running pane", Setup::OneRunning, 1, 1, "1 Panes", true, "Connected", secondary, accentColour},
        {"active exited, another runs", Setup::ActiveExitedOtherRuns, 1, 2, "2 Panes", true, "Connected", secondary,
         accentColour},
        {"the only pane exited", Setup::OnlyPaneExited, 1, 1, "1 Panes", true, "Connected", red, red},
        {"no active pane, shells run", Setup::NoActiveOthersRun, 2, 2, "4 Panes", false, "Disconnected", secondary,
         accentColour},
        {"no sessions at all", Setup::NoSessions, 1, 1, "1 Panes", false, "Disconnected", red, red},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const bool shells = c.setup != Setup::NoSessions;
        auto state = shells ? launchGrid(c.rows, c.columns, true) : launchWithoutShells();
        // launchGrid() would ask for a session per pane, so this case lays out its single pane by
        // hand and leaves the manager without any.
        if (!shells) {
            state->layouts().setCurrentLayout(LayoutType::custom);
            state->layouts().setCustomGridRows(1);
            state->layouts().setCustomGridColumns(1);
        }
        // Built before the active pane is chosen and before a shell is ended, so those reach the
        // bar as changes. Being declared after `state`, it is also destroyed before it.
        StatusBarView bar(state->layouts(), state->sidebars(), state->appearance(), state->sessionManager());
        bar.resize(900, 30);
        bar.show();
        const auto& ids = state->layouts().currentPaneIDs();
        PTYSessionManager& manager = state->sessionManager();
        switch (c.setup) {
        case Setup::OneRunning:
            state->layouts().setActivePaneID(ids.front());
            ASSERT_TRUE(waitRunning(manager.registeredSession(ids.front()), true));
            break;
        case Setup::ActiveExitedOtherRuns:
            state->layouts().setActivePaneID(ids.front());
            // The other shell has to be up before the active one ends, otherwise no shell would
            // run and the dot would be red.
            ASSERT_TRUE(waitRunning(manager.registeredSession(ids.back()), true));
            endShell(manager.registeredSession(ids.front()));
            break;
        case Setup::OnlyPaneExited:
            state->layouts().setActivePaneID(ids.front());
            endShell(manager.registeredSession(ids.front()));
            break;
        case Setup::NoActiveOthersRun:
            state->layouts().setActivePaneID(std::nullopt);
            // One running shell out of the four is enough for the accent dot, so the others are
            // not waited for.
            ASSERT_TRUE(waitRunning(manager.registeredSession(ids.front()), true));
            break;
        case Setup::NoSessions: state->layouts().setActivePaneID(std::nullopt); break;
        }
        // Lets queued events through first, so that an update posted by a session has arrived when
        // the bar is read.
        QCoreApplication::processEvents();
        EXPECT_EQ(bar.layoutItem()->text(), QStringLiteral("Layout: Custom"));
        EXPECT_EQ(bar.paneCountItem()->text(), QLatin1String(c.panes));
        EXPECT_EQ(bar.shellItem()->isVisible(), c.shellShown);
        EXPECT_EQ(bar.shellIcon()->isVisible(), c.shellShown);
        if (c.shellShown) {
            EXPECT_EQ(bar.shellItem()->text(), QStringLiteral("sh"));
        }
        EXPECT_EQ(bar.connectionText()->text(), QLatin1String(c.word));
        EXPECT_EQ(StatusBarView::textColor(bar.connectionText()), c.wordColour);
        EXPECT_EQ(bar.connectionDotColor(), c.dotColour);
        EXPECT_EQ(StatusBarView::textColor(bar.paneCountItem()), secondary);
    }
}

TEST_F(StatusBarViewTest, SidebarButtonsFollowTheFlagsInTooltipAndColourAndToggleThem)
{
    auto state = launchWithoutShells();
    StatusBarView bar(state->layouts(), state->sidebars(), state->appearance(), state->sessionManager());
    bar.show();
    const QColor muted = qColor(AppTheme::textMuted());
    // This test sets no preset itself, so the expected colour comes from whichever one is current.
    const QColor accentColour = qColor(accent(AppTheme::currentPreset()));
    struct Case {
        bool left, right;
        const char *leftTip, *rightTip;
    };
    const Case cases[] = {
        {true, true, "Hide left sidebar", "Hide right sidebar"},
        {false, true, "Show left sidebar", "Hide right sidebar"},
        {false, false, "Show left sidebar", "Show right sidebar"},
    };
    for (const auto& c : cases) {
        state->sidebars().setShowLeftSidebar(c.left);
        state->sidebars().setShowRightSidebar(c.right);
        EXPECT_EQ(bar.leftSidebarButton()->toolTip(), plainToolTip(QLatin1String(c.leftTip)));
        EXPECT_EQ(bar.leftSidebarButton()->accessibleName(), QLatin1String(c.leftTip));
        EXPECT_EQ(bar.rightSidebarButton()->toolTip(), plainToolTip(QLatin1String(c.rightTip)));
        // A missing property would give an invalid colour here and fail the comparison.
        EXPECT_EQ(bar.leftSidebarButton()->property("symbolColor").value<QColor>(), c.left ? accentColour : muted);
    }
    // The table ends with both sidebars hidden. The left one is shown again so that its click
    // hides it; the right one stays hidden so that its click shows it.
    state->sidebars().setShowLeftSidebar(true);
    QTest::mouseClick(bar.leftSidebarButton(), Qt::LeftButton);
    EXPECT_FALSE(state->sidebars().showLeftSidebar());
    EXPECT_EQ(bar.leftSidebarButton()->toolTip(), plainToolTip(QStringLiteral("Show left sidebar")));
    QTest::mouseClick(bar.rightSidebarButton(), Qt::LeftButton);
    EXPECT_TRUE(state->sidebars().showRightSidebar());
    EXPECT_EQ(bar.rightSidebarButton()->toolTip(), plainToolTip(QStringLiteral("Hide right sidebar")));
}

} // namespace
