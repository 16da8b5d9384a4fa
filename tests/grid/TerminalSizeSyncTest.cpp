/*
 * Checks how a pane's area in points becomes a shell's columns and rows. A report is filtered,
 * waits out the debounce, and is turned into a grid that goes into the shared geometry box and,
 * when it differs from the last one sent, to the session. Most cases run on a harness whose
 * session has no shell and whose clock the test moves, so timing is exact to the millisecond. The
 * last case asks a real bash for its size.
 */
#include "grid/TerminalSizeSync.h"

#include "common/TestSupport.h"
#include "platform/qt/Clock.h"
#include "sessions/PTYSession.h"
#include "sessions/ShellOutputRecorder.h"

#include <QDir>
#include <QScopeGuard>

#include <gtest/gtest.h>

#include <unistd.h>


using namespace std::chrono_literals;

namespace vantile {
namespace {

using GridSize = TerminalSizeSync::GridSize;

std::shared_ptr<PTYSession> shellless(std::uint16_t cols = 88, std::uint16_t rows = 20)
{
    PTYSession::Options options;
    options.autoSpawn = false;
    options.terminalCols = cols;
    options.terminalRows = rows;
    return PTYSession::create(options);
}

// Reads what the session was last told, not the size it was created with: a session made at 88 by
// 20 still gives GridSize{} until the sync calls it. This is how the tests tell a missing call
// from a repeated size.
GridSize applied(const PTYSession& session)
{
    return GridSize{session.lastAppliedCols(), session.lastAppliedRows()};
}

// A pane's size sync over a session without a shell, on a clock the test moves.
struct SyncHarness {
    // The callbacks read the members when the sync calls them, so a test can swap cell, stored or
    // session in mid-run. They hold this, so the harness must stay where it was built.
    SyncHarness()
        : sync(
            geometry, [this] { return cell; }, [this] { return stored; }, [this] { return session; })
    {
    }

    void settle(Clock::Duration time) { clock.advance(time); }

    ManualClock clock;
    // Members are built in this order: the manual clock is in place before the session and the
    // sync exist, and goes after they are gone.
    ScopedClock scope{clock};
    std::shared_ptr<TerminalGridGeometryBox> geometry = std::make_shared<TerminalGridGeometryBox>();
    std::optional<QSizeF> cell = QSizeF(7.2, 15);
    GridSize stored{100, 30};
    std::shared_ptr<PTYSession> session = shellless();
    TerminalSizeSync sync;
};

TEST(TerminalSizeSyncTest, TheGridIsTheWholeCellsInsideThePaddingWithinBounds)
{
    struct Row {
        const char* what;
        QSizeF area;
        std::optional<QSizeF> cell;
        GridSize expected;
    };
    // In the first row 66 columns take 475.2 of 500 points and 18 rows take 270 of 300; the rest
    // goes to the padding and to part cells that don't count. 60 by 40 points would hold only 8 by
    // 2 cells even without padding, so the lower bounds of 20 and 5 apply.
    const std::vector<Row> rows = {
        {"500 by 300 with a 7.2 by 15 cell", {500, 300}, QSizeF(7.2, 15), {66, 18}},
        {"very narrow and low", {60, 40}, QSizeF(7.2, 15), {20, 5}},
        {"very large", {1e6, 1e6}, QSizeF(7.2, 15), {999, 999}},
        {"no usable metrics: the layout's stored size", {500, 300}, std::nullopt, {100, 30}},
        {"a cell width of 0: the stored size", {500, 300}, QSizeF(0, 15), {100, 30}},
        {"a non-finite row height: the stored size", {500, 300}, QSizeF(7.2, std::nan("")), {100, 30}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        SyncHarness h;
        h.cell = row.cell;
        h.sync.scheduleTerminalResize(row.area);
        h.settle(TerminalSizeSync::kDebounce);
        EXPECT_EQ(applied(*h.session), row.expected);
        EXPECT_EQ(h.sync.lastSentSize(), row.expected);
        EXPECT_EQ(h.sync.terminalCols(), row.expected.cols);
        EXPECT_EQ(h.sync.terminalRows(), row.expected.rows);
        const TerminalGridGeometry& g = h.geometry->geometry;
        EXPECT_EQ((GridSize{std::uint16_t(g.cols), std::uint16_t(g.rows)}), row.expected);
        EXPECT_EQ(g.contentInset, TerminalSizeSync::kPadding);
        if (row.cell && row.cell->width() > 0 && std::isfinite(row.cell->height())) {
            EXPECT_EQ(g.cellWidth, row.cell->width());
            EXPECT_EQ(g.cellHeight, row.cell->height());
        } else {
            EXPECT_GT(g.cellWidth, 0) << "an unusable cell keeps the last one";
            EXPECT_GT(g.cellHeight, 0);
        }
    }
}

TEST(TerminalSizeSyncTest, ReportsAreFilteredFromTheLastAcceptedSizeAndDebounced)
{
    SyncHarness h;
    h.sync.scheduleTerminalResize({500, 300});
    h.settle(TerminalSizeSync::kDebounce - 1ms);
    EXPECT_EQ(applied(*h.session), GridSize{}) << "nothing before the debounce";
    h.settle(1ms);
    EXPECT_EQ(applied(*h.session), (GridSize{66, 18}));

    struct Report {
        QSizeF size;
        bool accepted;
    };
    // Each report is measured against the last accepted size, not the last report. From 500 wide,
    // 500.4 is refused and leaves the reference at 500; 500.8 is then 0.8 away and passes, though
    // it is only 0.4 from the report before it.
    const std::vector<Report> reports = {
        {{0, 0}, false},         {{-5, 300}, false},   {{std::nan(""), 300}, false},
        {{500.5, 299.5}, false}, // within 0.5 both ways
        {{500.4, 300}, false},   {{500.8, 300}, true}, // a slow drift, once past 0.5 from the accepted size
        {{500.8, 301.4}, true}, // one direction is enough
    };
    for (const Report& report : reports) {
        SCOPED_TRACE(testing::Message() << report.size.width() << " by " << report.size.height());
        const QSizeF before = h.sync.currentGeometrySize();
        h.sync.scheduleTerminalResize(report.size);
        EXPECT_EQ(h.sync.isResizePending(), report.accepted);
        EXPECT_EQ(h.sync.currentGeometrySize(), report.accepted ? report.size : before);
        // Lets an accepted report's debounce run out, so the next isResizePending answers for its
        // own report only.
        h.settle(1s);
    }

    // A burst as during an animated resize: a report every 16 ms. The shell
    // hears nothing during it and one size 50 ms after the last report.
    QSizeF size(500, 300);
    const GridSize before = applied(*h.session);
    // Each report comes 16 ms after the one before and starts the debounce over, so it never runs
    // out in the 960 ms of the loop.
    for (int frame = 0; frame < 60; ++frame) {
        size += QSizeF(7.2, 3);
        h.sync.scheduleTerminalResize(size);
        h.settle(16ms);
        ASSERT_EQ(applied(*h.session), before) << "frame " << frame;
    }
    // The loop's last settle already used 16 ms of the debounce; this stops 1 ms short of its end.
    h.settle(TerminalSizeSync::kDebounce - 16ms - 1ms);
    EXPECT_EQ(applied(*h.session), before);
    h.settle(1ms);
    // 60 steps of 7.2 points add 60 columns, and 60 steps of 3 points add 180, or 12 rows of 15.
    EXPECT_EQ(applied(*h.session), (GridSize{66 + 60, 18 + 12}));
}

TEST(TerminalSizeSyncTest, AnUnchangedGridIsPublishedButNotSent)
{
    SyncHarness h;
    h.sync.scheduleTerminalResize({500, 300});
    h.settle(1s);
    ASSERT_EQ(applied(*h.session), (GridSize{66, 18}));

    // The session would take the same size again; a fresh session object
    // shows whether the sync called it at all.
    auto previous = h.session;
    h.session = shellless();
    // A false value that only a fresh write of the geometry can turn back into 66.
    h.geometry->geometry.cols = 1;
    h.sync.scheduleTerminalResize({503, 302}); // the same grid
    h.settle(1s);
    EXPECT_EQ(applied(*h.session), GridSize{}) << "the session is not called";
    EXPECT_EQ(h.geometry->geometry.cols, 66) << "the geometry is written on every update";

    // A restart or a new session object forces the size through.
    h.sync.forceTerminalSizeSync();
    EXPECT_EQ(applied(*h.session), (GridSize{66, 18}));
}

TEST(TerminalSizeSyncTest, BeforeTheFirstSendTheSessionsOwnSizeIsReported)
{
    SyncHarness h;
    h.session = shellless(100, 30);
    // A session created with the initial 88 by 20 of old would have kept
    // its creation size: the first computed grid must always reach it.
    EXPECT_EQ(h.sync.lastSentSize(), std::nullopt);
    EXPECT_EQ(h.sync.terminalCols(), h.session->currentTermCols());
    EXPECT_EQ(h.sync.terminalRows(), h.session->currentTermRows());
    EXPECT_GT(h.sync.terminalCols(), 0);

    h.session.reset();
    EXPECT_EQ(h.sync.terminalCols(), 100) << "no session: the layout's stored size";
    EXPECT_EQ(h.sync.terminalRows(), 30);
    h.sync.scheduleTerminalResize({500, 300});
    h.settle(1s);
    EXPECT_EQ(h.sync.lastSentSize(), std::nullopt) << "nothing counts as sent without a session";

    h.session = shellless();
    // No new report is made: the grid comes from the 500 by 300 accepted while there was no
    // session.
    h.sync.forceTerminalSizeSync();
    EXPECT_EQ(applied(*h.session), (GridSize{66, 18}));
}

using test::ShellOutputRecorder;

TEST(TerminalSizeSyncTest, ARealShellSeesThePanesGrid)
{
    if (::access("/bin/bash", X_OK) != 0)
        GTEST_SKIP() << "no bash";
    // The shell reads its start-up files from an empty home.
    test::ScopedXdgHome xdg;
    const QByteArray savedHome = qgetenv("HOME");
    const QString home = xdg.path() + "/home";
    QDir().mkpath(home);
    qputenv("HOME", home.toUtf8());
    // Runs on every return from the test, a failed ASSERT included, since HOME belongs to the
    // whole process and later tests would see the change.
    const auto restoreHome = qScopeGuard([&] { qputenv("HOME", savedHome); });
    PTYSession::Options options;
    options.shellPath = "/bin/bash";
    options.workingDirectory = QDir::tempPath().toStdString();
    // Created at a layout's stored size other than the grid the pane computes.
    options.terminalCols = 100;
    options.terminalRows = 30;
    auto session = PTYSession::create(options);
    ShellOutputRecorder output(session);
    ASSERT_TRUE(test::waitUntil([&] { return session->isRunning(); }));

    auto geometry = std::make_shared<TerminalGridGeometryBox>();
    TerminalSizeSync sync(
        geometry, [] { return std::optional(QSizeF(7.2, 15)); },
        [] {
            return GridSize{100, 30};
        },
        [&] { return session; });
    EXPECT_EQ(sync.terminalCols(), 100);
    EXPECT_EQ(sync.terminalRows(), 30);

    // 660 by 330 points: 88 by 20 cells, the very size panes once took as
    // already sent.
    sync.scheduleTerminalResize({660, 330});
    ASSERT_TRUE(test::waitUntil([&] { return !sync.isResizePending(); }));
    EXPECT_EQ(sync.lastSentSize(), (GridSize{88, 20}));
    // stty prints rows before columns, and the terminal turns its newline into a carriage return
    // and newline, so 88 by 20 shows as "20 88".
    session->writeInput("stty size\n", true);
    EXPECT_TRUE(output.waitFor("20 88\r\n")) << output.text();

    sync.scheduleTerminalResize({500, 300});
    ASSERT_TRUE(test::waitUntil([&] { return !sync.isResizePending(); }));
    session->writeInput("stty size\n", true);
    EXPECT_TRUE(output.waitFor("18 66\r\n")) << output.text();
    session->shell().terminate();
}

} // namespace
} // namespace vantile
