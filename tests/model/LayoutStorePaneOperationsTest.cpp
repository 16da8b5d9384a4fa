/*
 * Drives the pane list of an AppState through its layout store: adding, closing, focusing,
 * renaming and opening panes. Most tests are tables whose rows each get a fresh state, apply an
 * optional set-up and then one operation, so rows don't depend on each other. Besides the list
 * itself they check what has to follow it: the active pane, the sessions, the proportions stored
 * by pane id and the terminal font size. Panes are compared by id where a position may shift, and
 * expected lists are copied before the operation runs.
 */
#include "model/AppStateFixture.h"
#include "model/PaneTestSupport.h"

#include "sessions/PTYSessionManager.h"

#include <QDir>
#include <QJsonArray>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

using namespace vantile;
using namespace vantile::test;
using namespace std::chrono_literals;

namespace {

// Supplies states with the default layout, Grid 4, whose panes are titled "Terminal 1" to
// "Terminal 4".
class PaneOperationsTest : public AppStateTest {
protected:
    // Clears the defaults first, because one test makes many states and each would otherwise load
    // the layout left by the one before. Shells are turned off before the state is handed out, so
    // sessions that a test asks for start no processes.
    std::shared_ptr<AppState> makeQuietState()
    {
        m_defaults->clear();
        store({{"recentCommandsStorageVersion", 1}});
        auto state = makeState();
        state->sessionManager().setSpawnsShells(false);
        return state;
    }
};

// Covers where a new pane goes, what it is called, whether the custom grid grows, and that the new
// pane becomes the active one.
TEST_F(PaneOperationsTest, Insertion)
{
    struct Row {
        const char* what;
        std::function<void(AppState&)> setUp;
        std::function<void(AppState&)> act;
        std::vector<std::string> titles; // after
        LayoutType layout;
        // The size of the custom grid, as rows then columns. It stays at 1 x 1 in the rows that
        // never show that grid.
        GridSize grid;
        // Every row must give a value, since the loop uses it to find the new pane.
        std::optional<std::size_t> active; // the new pane's place
        int beeps;
    };
    const auto newTab = [](AppState& s) { s.layouts().newTab(); };
    // A full custom grid grows by a column if it has at least as many rows as columns, otherwise
    // by a row, and fillers take the cells left over. So 2 x 2 becomes 2 x 3 with 6 - 4 = 2 panes
    // added, 3 x 2 becomes 3 x 3 with 3 added, and 2 x 3 becomes 3 x 3, also with 3.
    const std::vector<Row> rows = {
        {"a free cell of the custom grid is filled without growing",
         [](AppState& s) {
             // Closing the second of four panes frees the title "Terminal 2" and one cell. The new
             // tab takes both but goes to the end of the list, at index 3, not to the old place.
             showCustomGrid(s, 2, 2);
             s.layouts().closePane(s.layouts().paneList()[1].id);
         },
         newTab,
         {"Terminal 1", "Terminal 3", "Terminal 4", "Terminal 2"},
         LayoutType::custom,
         {2, 2},
         3,
         0},
        {"a full 2 x 2 grid grows a column: the new pane and one filler",
         [](AppState& s) { showCustomGrid(s, 2, 2); },
         newTab,
         {"Terminal 1", "Terminal 2", "Terminal 3", "Terminal 4", "Terminal 5", "Terminal 6"},
         LayoutType::custom,
         {2, 3},
         4,
         0},
        {"a full 3 x 2 grid grows a column: the new pane and two fillers",
         [](AppState& s) { showCustomGrid(s, 3, 2); },
         newTab,
         {"Terminal 1", "Terminal 2", "Terminal 3", "Terminal 4", "Terminal 5", "Terminal 6", "Terminal 7",
          "Terminal 8", "Terminal 9"},
         LayoutType::custom,
         {3, 3},
         6,
         0},
        {"a full 2 x 3 grid grows a row, after the pane asked for",
         [](AppState& s) { showCustomGrid(s, 2, 3); },
         [](AppState& s) { s.layouts().newPane(s.layouts().paneList()[0].id); },
         {"Terminal 1", "Terminal 7", "Terminal 2", "Terminal 3", "Terminal 4", "Terminal 5", "Terminal 6",
          "Terminal 8", "Terminal 9"},
         LayoutType::custom,
         {3, 3},
         1,
         0},
        {"a non-custom layout goes past its count",
         [](AppState& s) { s.layouts().selectLayout(LayoutType::twoColumns, false); },
         newTab,
         {"Terminal 1", "Terminal 2", "Terminal 3"},
         LayoutType::twoColumns,
         {1, 1},
         2,
         0},
        {"after a pane no pane has: at the end",
         [](AppState&) {},
         [](AppState& s) { s.layouts().newPane(QUuid::createUuid()); },
         {"Terminal 1", "Terminal 2", "Terminal 3", "Terminal 4", "Terminal 5"},
         LayoutType::grid4,
         {1, 1},
         4,
         0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // Counts from before the state is made, so a beep during the set-up would fail the row
        // too.
        BeepCounter beeps;
        const auto state = makeQuietState();
        row.setUp(*state);
        // A copy, needed afterwards to tell the fillers from the panes that were there before.
        const auto before = state->layouts().paneList();
        row.act(*state);
        EXPECT_EQ(titles(*state), row.titles);
        EXPECT_EQ(state->layouts().currentLayout(), row.layout);
        EXPECT_EQ((GridSize{state->layouts().customGridRows(), state->layouts().customGridColumns()}), row.grid);
        EXPECT_EQ(activeIndex(*state), row.active);
        EXPECT_EQ(beeps.count(), row.beeps);
        // The pane asked for has the session name "Local", whereas a filler's session name equals
        // its title.
        const PaneInfo& added = state->layouts().paneList()[*row.active];
        EXPECT_EQ(added.sessionName, "Local");
        // Fillers of a grown grid are named as a rebuild names them.
        for (const PaneInfo& pane : state->layouts().paneList()) {
            // A filler is a pane that is neither the new one nor in the list from before.
            if (pane.id != added.id
                && std::none_of(before.begin(), before.end(), [&](auto& p) { return p.id == pane.id; })) {
                EXPECT_EQ(pane.sessionName, pane.title);
            }
        }
        // The session manager holds a font size of its own, which must agree with the computed one
        // after the pane list has changed.
        EXPECT_EQ(state->sessionManager().effectiveFontSize(), state->terminalSizes().effectiveTerminalFontSize());
    }
}

// The limit is 64 panes, which is also what a full 8 x 8 grid holds. At the limit an insertion
// must leave the panes, the active pane and the grid as they were and beep exactly once.
TEST_F(PaneOperationsTest, RefusedInsertionsOnlyBeep)
{
    struct Row {
        const char* what;
        std::function<void(AppState&)> setUp;
        std::function<void(AppState&)> act;
    };
    const std::vector<Row> rows = {
        {"a new pane in a full 8 x 8 grid", [](AppState& s) { showCustomGrid(s, 8, 8); },
         [](AppState& s) { s.layouts().newPane(s.layouts().paneList()[3].id); }},
        {"a new tab at 64 panes", [](AppState& s) { showCustomGrid(s, 8, 8); },
         [](AppState& s) { s.layouts().newTab(); }},
        {"a new tab at 64 panes of a non-custom layout",
         [](AppState& s) {
             // Grid 4 may go past its four panes, so new tabs bring it up to the limit one at a
             // time.
             while (s.layouts().paneList().size() < 64)
                 s.layouts().newTab();
         },
         [](AppState& s) { s.layouts().newTab(); }},
        {"a folder at 64 panes",
         [](AppState& s) {
             while (s.layouts().paneList().size() < 64)
                 s.layouts().newTab();
             s.layouts().renamePane(s.layouts().paneList().back().id, "typed");
             // A last pane nobody has typed into would be replaced by the folder's pane, and that
             // works even at 64. Typing into it means a 65th pane would be needed, which is
             // refused.
             typedIntoSession(s, s.layouts().paneList().back().id);
         },
         [](AppState& s) { s.layouts().openTerminalHere("/tmp", "tmp"); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const auto state = makeQuietState();
        row.setUp(*state);
        const auto panes = state->layouts().paneList();
        const auto active = state->layouts().activePaneID();
        const GridSize grid{state->layouts().customGridRows(), state->layouts().customGridColumns()};
        // Made after the set-up, so only the refused operation is counted.
        BeepCounter beeps;
        row.act(*state);
        EXPECT_EQ(beeps.count(), 1);
        EXPECT_EQ(state->layouts().paneList(), panes);
        EXPECT_EQ(state->layouts().activePaneID(), active);
        EXPECT_EQ((GridSize{state->layouts().customGridRows(), state->layouts().customGridColumns()}), grid);
    }
}

// Closing a pane must also drop its session and its weights, and choose a new active pane only if
// the closed one was active.
TEST_F(PaneOperationsTest, Closing)
{
    struct Row {
        const char* what;
        std::size_t active;
        std::optional<std::size_t> closed; // none: an id no pane has
        std::optional<std::size_t> activeAfter; // index in the list before the close
    };
    // The positions refer to the four panes of Grid 4. When the active last pane at 3 goes, 2
    // takes over; when the active first pane goes, the pane that was at 1 does.
    const std::vector<Row> rows = {
        {"the active last pane: the new last pane", 3, 3, 2},
        {"the active first pane: the former second", 0, 0, 1},
        {"an inactive pane: the active one stays", 2, 0, 2},
        {"an unknown id changes nothing", 1, std::nullopt, 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const auto state = makeQuietState();
        activate(*state, row.active);
        // A copy that is not const: the closed pane is taken out of it below to get the expected
        // list.
        auto panes = state->layouts().paneList();
        const QUuid closed = row.closed ? panes[*row.closed].id : QUuid::createUuid();
        // Kept as an id because positions shift. With pane 0 closed, the active pane moves from
        // index 2 to 1 but is still the same pane.
        const QUuid expectedActive = panes[*row.activeAfter].id;
        auto weights = state->proportions().paneProportions();
        // The id gets a column weight, a row weight and a session even when no pane has it. The
        // checks below thus also require that closing an unknown id leaves none of these behind.
        weights[closed] = 2.0;
        state->proportions().setPaneProportions(weights);
        auto rowWeights = state->proportions().rowProportions();
        rowWeights[closed] = 3.0;
        state->proportions().setRowProportions(rowWeights);
        state->sessionManager().session(closed, std::nullopt);

        state->layouts().closePane(closed);
        // Removes nothing for the unknown id, so that row expects the list unchanged.
        std::erase_if(panes, [&](const PaneInfo& p) { return p.id == closed; });
        EXPECT_EQ(state->layouts().paneList(), panes);
        EXPECT_EQ(state->layouts().activePaneID(), expectedActive);
        EXPECT_EQ(state->sessionManager().registeredSession(closed), nullptr);
        EXPECT_FALSE(state->proportions().paneProportions().count(closed));
        EXPECT_FALSE(state->proportions().rowProportions().count(closed));
        EXPECT_EQ(state->sessionManager().effectiveFontSize(), state->terminalSizes().effectiveTerminalFontSize());
    }
}

// The grid keeps its size of 1 x 1 with no pane in it, and there is no active pane. The next tab
// fills that cell instead of growing the grid, and is "Terminal 1" again because no pane holds
// that title.
TEST_F(PaneOperationsTest, ClosingTheOnlyPaneLeavesAnEmptyCellThatANewTabFills)
{
    const auto state = makeQuietState();
    showCustomGrid(*state, 1, 1);
    state->layouts().closePane(state->layouts().paneList()[0].id);
    EXPECT_TRUE(state->layouts().paneList().empty());
    EXPECT_EQ(state->layouts().activePaneID(), std::nullopt);
    EXPECT_EQ((GridSize{state->layouts().customGridRows(), state->layouts().customGridColumns()}), (GridSize{1, 1}));
    state->layouts().focusPane(PaneFocusDirection::next); // nothing to move to
    state->layouts().newTab();
    EXPECT_EQ(titles(*state), std::vector<std::string>{"Terminal 1"});
    EXPECT_EQ(activeIndex(*state), 0u);
    EXPECT_EQ((GridSize{state->layouts().customGridRows(), state->layouts().customGridColumns()}), (GridSize{1, 1}));
}

// Panes are numbered along the rows, from left to right and then downwards. A move that would
// leave the grid or reach a cell without a pane keeps the active pane and does not beep.
TEST_F(PaneOperationsTest, FocusMoves)
{
    struct Row {
        const char* what;
        std::function<void(AppState&)> setUp;
        // Without a value no pane is active at the start, and a move in either tested direction
        // then activates the first one.
        std::optional<std::size_t> from;
        PaneFocusDirection direction;
        std::size_t to;
    };
    using D = PaneFocusDirection;
    const auto grid4 = [](AppState&) {};
    const auto twoRows = [](AppState& s) { s.layouts().selectLayout(LayoutType::twoRows, false); };
    const auto threeColumns = [](AppState& s) { s.layouts().selectLayout(LayoutType::threeColumns, false); };
    // Three columns, seven panes: the last row holds one.
    const auto custom7 = [](AppState& s) {
        // The higher index is closed first: after one close the list has eight panes, and index 8
        // would be past its end.
        showCustomGrid(s, 3, 3);
        s.layouts().closePane(s.layouts().paneList()[8].id);
        s.layouts().closePane(s.layouts().paneList()[7].id);
    };
    // Left and right step by one within a row, up and down by the number of columns, while next
    // and previous ignore rows and wrap at the ends. In the custom grid of seven, down from 3
    // gives 3 + 3 = 6, but down from 4 would be 7, which has no pane, so 4 stays. "2 Rows" has a
    // single column, so left and right do nothing there.
    const std::vector<Row> rows = {
        {"Grid 4: right at the right edge", grid4, 1, D::right, 1},
        {"Grid 4: up in the top row", grid4, 1, D::up, 1},
        {"Grid 4: left", grid4, 1, D::left, 0},
        {"Grid 4: down", grid4, 1, D::down, 3},
        {"Grid 4: next", grid4, 1, D::next, 2},
        {"Grid 4: next wraps", grid4, 3, D::next, 0},
        {"Grid 4: previous wraps", grid4, 0, D::previous, 3},
        {"Grid 4: left at the left edge", grid4, 2, D::left, 2},
        {"Grid 4: down in the bottom row", grid4, 2, D::down, 2},
        {"2 Rows: left", twoRows, 1, D::left, 1},
        {"2 Rows: right", twoRows, 0, D::right, 0},
        {"2 Rows: down", twoRows, 0, D::down, 1},
        {"2 Rows: up", twoRows, 1, D::up, 0},
        {"3 Columns: right", threeColumns, 1, D::right, 2},
        {"3 Columns: right at the edge", threeColumns, 2, D::right, 2},
        {"3 Columns: down", threeColumns, 1, D::down, 1},
        {"custom 3 x 3 of 7: down into the short row", custom7, 3, D::down, 6},
        {"custom 3 x 3 of 7: down past the end", custom7, 4, D::down, 4},
        {"custom 3 x 3 of 7: right past the end", custom7, 6, D::right, 6},
        {"custom 3 x 3 of 7: up", custom7, 6, D::up, 3},
        {"custom 3 x 3 of 7: right within a row", custom7, 4, D::right, 5},
        {"custom 3 x 3 of 7: next wraps", custom7, 6, D::next, 0},
        {"no active pane: up makes the first active", grid4, std::nullopt, D::up, 0},
        {"no active pane: previous makes the first active", custom7, std::nullopt, D::previous, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        BeepCounter beeps;
        const auto state = makeQuietState();
        row.setUp(*state);
        if (row.from)
            activate(*state, *row.from);
        else
            state->layouts().setActivePaneID(std::nullopt);
        state->layouts().focusPane(row.direction);
        EXPECT_EQ(activeIndex(*state), row.to);
        // The session manager keeps its own record of the active pane, which must move along with
        // the layout's.
        EXPECT_EQ(state->sessionManager().activePaneID(), state->layouts().activePaneID());
        EXPECT_EQ(beeps.count(), 0);
    }
}

// The next title uses the lowest number that no pane's title has at the moment, so numbers come
// back into use after a rename or a close.
TEST_F(PaneOperationsTest, NextTerminalTitle)
{
    const auto state = makeQuietState();
    // The four panes of Grid 4 hold 1 to 4.
    EXPECT_EQ(state->layouts().nextTerminalTitle(), "Terminal 5");
    state->layouts().renamePane(state->layouts().paneList()[1].id, "Build");
    EXPECT_EQ(state->layouts().nextTerminalTitle(), "Terminal 2") << "a renamed pane frees its number";
    // Numbers 1 and 2 are now both free, and the lower one is offered.
    state->layouts().closePane(state->layouts().paneList()[0].id);
    EXPECT_EQ(state->layouts().nextTerminalTitle(), "Terminal 1");
    // Session names never count; only titles do.
    state->layouts().newTab();
    // The first new tab took 1 and this one takes 2. Both are added at the end, so the titles are
    // not in numerical order.
    state->layouts().newTab();
    EXPECT_EQ(titles(*state),
              (std::vector<std::string>{"Build", "Terminal 3", "Terminal 4", "Terminal 1", "Terminal 2"}));
    EXPECT_EQ(state->layouts().nextTerminalTitle(), "Terminal 5");
    // A title typed by the user counts like a generated one: 1 to 5 are now taken, which leaves 6.
    state->layouts().renamePane(state->layouts().paneList()[0].id, "Terminal 5");
    EXPECT_EQ(state->layouts().nextTerminalTitle(), "Terminal 6");
}

// Titles are stored exactly as given, blanks and empty ones included, and each real change to a
// pane is announced once.
TEST_F(PaneOperationsTest, RenameAndCollapse)
{
    const auto state = makeQuietState();
    QSignalSpy changed(&state->layouts(), &LayoutStore::panesChanged);
    const QUuid id = state->layouts().paneList()[2].id;
    state->layouts().renamePane(id, "  spaced  ");
    EXPECT_EQ(state->layouts().paneList()[2].title, "  spaced  ");
    state->layouts().renamePane(id, "");
    EXPECT_EQ(state->layouts().paneList()[2].title, "");
    state->layouts().togglePaneCollapse(id);
    EXPECT_TRUE(state->layouts().paneList()[2].isCollapsed);
    state->layouts().togglePaneCollapse(id);
    EXPECT_FALSE(state->layouts().paneList()[2].isCollapsed);
    // Two renames and two toggles make four signals.
    EXPECT_EQ(changed.count(), 4);
    const auto panes = state->layouts().paneList();
    // With an id that no pane has, neither call changes the list or sends a signal.
    state->layouts().renamePane(QUuid::createUuid(), "nobody");
    state->layouts().togglePaneCollapse(QUuid::createUuid());
    EXPECT_EQ(state->layouts().paneList(), panes);
    EXPECT_EQ(changed.count(), 4);

    // The rename request is two plain fields.
    QSignalSpy target(&state->layouts(), &LayoutStore::renameTargetPaneIDChanged);
    state->layouts().setRenameTargetPaneID(id);
    // Setting the same target again is not a change, hence the single signal expected below.
    state->layouts().setRenameTargetPaneID(id);
    state->layouts().setShowRenameAlert(true);
    EXPECT_EQ(target.count(), 1);
    EXPECT_TRUE(state->layouts().showRenameAlert());
}

// A pane's start directory is the one its shell last reported, then the one it was opened with,
// then none. A directory that no longer exists is passed over at each step, so the test deletes
// them one after the other.
TEST_F(PaneOperationsTest, StartDirectoriesSkipDeletedOnes)
{
    QTemporaryDir root;
    const std::string folder = (root.path() + "/project").toStdString();
    const std::string live = (root.path() + "/live").toStdString();
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(folder)) && QDir().mkpath(QString::fromStdString(live)));
    const auto state = makeQuietState();

    // The last of the four panes has no session, so the folder's pane replaces it and sits at
    // index 3. The tab opened next comes after it, at index 4.
    state->layouts().openTerminalHere(folder, "project");
    const QUuid project = *state->layouts().activePaneID();
    state->layouts().newTab();
    EXPECT_EQ(state->layouts().paneList().back().workingDirectory, folder) << "the active pane's start directory";

    // The live directory the shell reported comes first.
    activate(*state, 3);
    ASSERT_EQ(state->layouts().paneList()[3].id, project);
    auto session = state->sessionManager().session(project, folder);
    // This is the escape sequence OSC 7, by which a shell reports its current directory as a file
    // URL. The URL names the local host, and the path already starts with a slash.
    feedOutput(*session, "\x1b]7;file://" + SessionShell::localHostName() + live + "\x07");
    ASSERT_EQ(session->currentWorkingDirectory(), live);
    EXPECT_EQ(state->layouts().directoryForNewPanes(), live);
    EXPECT_EQ(state->layouts().startDirectory(project), live);
    // newPane takes the given pane's directories, not the active pane's.
    activate(*state, 0);
    // The new pane goes right after the project pane, at index 4, and pushes the earlier tab to 5.
    state->layouts().newPane(project);
    EXPECT_EQ(state->layouts().paneList()[4].workingDirectory, live);
    // newPane made its own pane active, so the first pane has to be activated again. It has
    // neither a reported nor a given directory, which leaves none for new panes.
    activate(*state, 0);
    EXPECT_EQ(state->layouts().directoryForNewPanes(), std::nullopt);

    // The reported directory goes first, so the check after it sees the fallback to the folder the
    // pane was opened with. Once that is gone too, nothing is left.
    ASSERT_TRUE(QDir(QString::fromStdString(live)).removeRecursively());
    EXPECT_EQ(state->layouts().startDirectory(project), folder);
    ASSERT_TRUE(QDir(QString::fromStdString(folder)).removeRecursively());
    EXPECT_EQ(state->layouts().startDirectory(project), std::nullopt);
    // The active pane still names both deleted directories, yet a new tab must not inherit either
    // of them.
    activate(*state, 3);
    state->layouts().newTab();
    EXPECT_EQ(state->layouts().paneList().back().workingDirectory, std::nullopt);

    // A pane rebuilt from the snapshot.
    const std::string kept = root.path().toStdString();
    // The first two members are the directory the pane was opened with and the one its shell was
    // last in. An empty string counts as none in either.
    struct Row {
        std::optional<std::string> workingDirectory;
        std::string currentWorkingDirectory;
        std::optional<std::string> expected;
    };
    // By now the live and project directories are deleted and serve as paths that no longer exist,
    // while their parent is still there. The shell's last directory wins if it exists, then the
    // one the pane was opened with, and otherwise there is none.
    for (const Row& row : std::vector<Row>{
             {kept, "/", std::string("/")}, // where the shell went, not where it was opened
             {kept, live, kept},
             {folder, kept, kept},
             {std::nullopt, kept, kept},
             {std::string(), kept, kept},
             {folder, live, std::nullopt},
             {std::nullopt, "", std::nullopt},
         })
        EXPECT_EQ(LayoutStore::restoredWorkingDirectory(row.workingDirectory, row.currentWorkingDirectory),
                  row.expected)
            << row.workingDirectory.value_or("none") << " / " << row.currentWorkingDirectory;
}

// Opening a folder reuses the last pane if nothing would be lost by it, and otherwise adds a pane
// at the end. The layout stays "2 Rows" in both cases, even with three panes.
TEST_F(PaneOperationsTest, OpenTerminalHere)
{
    QTemporaryDir folder;
    const std::string path = folder.path().toStdString();
    struct Row {
        const char* what;
        std::function<void(AppState&)> setUp; // on "2 Rows"
        // False means that the last pane is kept and the folder gets a third pane.
        bool replaces;
    };
    const std::vector<Row> rows = {
        {"a last pane without a session is replaced", [](AppState&) {}, true},
        {"a last pane whose shell nobody typed into is replaced",
         [](AppState& s) { s.sessionManager().session(s.layouts().paneList()[1].id, std::nullopt); }, true},
        {"a typed-into last pane stays", [](AppState& s) { typedIntoSession(s, s.layouts().paneList()[1].id); }, false},
        {"a last pane with a start directory stays",
         [path](AppState& s) {
             // The list is copied, changed and set as a whole to give the last pane a start
             // directory.
             auto panes = s.layouts().paneList();
             panes[1].workingDirectory = path;
             s.layouts().setPanes(panes);
         },
         false},
        {"a last pane with saved content waiting stays",
         [](AppState& s) {
             // Content to be restored belongs to the pane by its id and would be lost with it,
             // even though no session exists yet.
             s.sessionManager().setPendingRestoreData({{s.layouts().paneList()[1].id, SessionRestoreData{}}});
         },
         false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const auto state = makeQuietState();
        state->layouts().selectLayout(LayoutType::twoRows, false);
        row.setUp(*state);
        const auto before = state->layouts().paneList();
        const QUuid last = before.back().id;
        // Only the last pane gets weights, and they differ between columns (1.5) and rows (0.5),
        // so a mix-up of the two would show.
        state->proportions().setPaneProportions({{last, 1.5}});
        state->proportions().setRowProportions({{last, 0.5}});

        state->layouts().openTerminalHere(path, "Here");
        const PaneInfo& added = state->layouts().paneList().back();
        EXPECT_EQ(added.title, "Here");
        EXPECT_EQ(added.sessionName, "Here");
        EXPECT_EQ(added.workingDirectory, path);
        EXPECT_EQ(state->layouts().activePaneID(), added.id);
        EXPECT_EQ(state->layouts().currentLayout(), LayoutType::twoRows);
        if (row.replaces) {
            EXPECT_EQ(state->layouts().paneList().size(), before.size());
            EXPECT_EQ(state->layouts().paneList().front(), before.front());
            // The replaced pane's session must go with it.
            EXPECT_EQ(state->sessionManager().registeredSession(last), nullptr);
            // The weights move to the new pane's id, so the layout looks the same as before.
            // Comparing the whole map also shows that nothing remains under the old id.
            EXPECT_EQ(state->proportions().paneProportions(), (ProportionsStore::Proportions{{added.id, 1.5}}));
            EXPECT_EQ(state->proportions().rowProportions(), (ProportionsStore::Proportions{{added.id, 0.5}}));
        } else {
            EXPECT_EQ(state->layouts().paneList().size(), before.size() + 1);
            EXPECT_EQ(state->layouts().paneList()[before.size() - 1], before.back());
            // The kept pane holds on to its weight, and the added one has no entry of its own.
            EXPECT_EQ(state->proportions().paneProportions(), (ProportionsStore::Proportions{{last, 1.5}}));
        }
        EXPECT_EQ(state->sessionManager().effectiveFontSize(), state->terminalSizes().effectiveTerminalFontSize());
        // The moved weights are saved with the next debounced write.
        m_clock.advance(300ms);
        const QJsonObject file = onDisk();
        // The weights are saved under the layout's name as a list in pane order, with 1.0 for a
        // pane that has none. A replaced last pane gives 1.0 and 1.5; an added third pane puts
        // another 1.0 at the end.
        EXPECT_EQ(file.value("paneProportions_2 Rows"),
                  row.replaces ? QJsonArray({1.0, 1.5}) : QJsonArray({1.0, 1.5, 1.0}));
        EXPECT_EQ(file.value("rowProportions_2 Rows"),
                  row.replaces ? QJsonArray({1.0, 0.5}) : QJsonArray({1.0, 0.5, 1.0}));
    }
}

} // namespace
