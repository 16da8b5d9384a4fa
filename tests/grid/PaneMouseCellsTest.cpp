// A click reports the cell painted under the pointer, whatever sits above
// the grid: the pane's header, rows of an earlier screen, the strips below.
// Clicks go through the window as the platform delivers them.

#include "common/TestSupport.h"
#include "grid/PaneViewWindowFixture.h"
#include "model/AppStateFixture.h"
#include "output/TerminalOutputView.h"
#include "platform/BackgroundQueue.h"
#include "platform/SerialQueue.h"
#include "sessions/PTYSession.h"

#include <QTest>

#include <cmath>
#include <string>
#include <vector>

namespace vantile {
namespace {

using namespace std::chrono_literals;
constexpr double kInset = TerminalOutputView::kContentInset;

class PaneMouseCells : public AppStateTest {
protected:
    void SetUp() override
    {
        state = launchWithoutShells();
        ASSERT_FALSE(state->layouts().paneList().empty());
        window = std::make_unique<test::PaneViewWindow>(state, state->layouts().paneList().front().id, QSize(640, 560));
        settle();
        session = window->pane->session();
        ASSERT_TRUE(session);
        session->shell().setWriteSink([this](std::string_view bytes, bool) { writes += bytes; });
    }
    void TearDown() override
    {
        window.reset();
        state->sessionManager().releaseAll();
    }

    void settle()
    {
        if (session)
            test::settleSession(m_clock, *session);
        else
            test::settle(m_clock, 1s);
        // The view's follow of the output runs on the clock's next turn.
        test::settle(m_clock, 1s);
    }
    void feed(const std::string& bytes)
    {
        session->shell().readQueue().sync([&] { session->outputRoad().ingestOutput(bytes.data(), bytes.size()); });
        settle();
    }

    // Clicks the centre of the cell drawn at a viewport row (counted from
    // the row area's top) and a column, both from 0; gives the report.
    std::string clickAt(int viewRow, int col)
    {
        TerminalOutputView* output = window->pane->outputView();
        const QPointF local(kInset + (col + 0.5) * output->cellWidth(), kInset + (viewRow + 0.5) * output->rowHeight());
        const QPoint at = output->viewport()->mapTo(&window->window, local.toPoint());
        writes.clear();
        QTest::mouseClick(window->window.windowHandle(), Qt::LeftButton, {}, at);
        QCoreApplication::processEvents();
        const std::size_t press = writes.find('M');
        return press == std::string::npos ? writes : writes.substr(0, press + 1);
    }

    std::shared_ptr<AppState> state;
    std::unique_ptr<test::PaneViewWindow> window;
    std::shared_ptr<PTYSession> session;
    std::string writes;
};

TEST_F(PaneMouseCells, AFullScreenProgramHearsTheCellUnderThePointer)
{
    const int rows = session->currentTermRows();
    ASSERT_GT(rows, 10);
    // Lines scrolled off the screen's top, then mouse reports asked for.
    std::string bytes = "\x1b[?1049h\x1b[H\x1b[2J";
    for (int i = 0; i < rows + 6; ++i)
        bytes += "row\r\n";
    feed(bytes + "\x1b[?1000h\x1b[?1006h");
    ASSERT_TRUE(window->pane->outputView()->composition().alternateScreen);
    ASSERT_GT(session->altScreen().screenBufferScrollbackLines().size(), 0u);
    const struct {
        int row, col;
    } cells[] = {{0, 0}, {4, 2}, {8, 10}, {rows - 1, 5}};
    for (const auto& cell : cells)
        EXPECT_EQ(clickAt(cell.row, cell.col),
                  "\x1b[<0;" + std::to_string(cell.col + 1) + ";" + std::to_string(cell.row + 1) + "M")
            << "row " << cell.row << " col " << cell.col;
}

TEST_F(PaneMouseCells, OnTheNormalScreenTheLiveRowsAreTheGrid)
{
    // The live rows are where the shell's cursor-position replies place the
    // program, so its clicks count from their top; the history above them
    // is no cell of the program's.
    const int rows = session->currentTermRows();
    std::string bytes;
    for (int i = 0; i < rows + 6; ++i)
        bytes += "line\r\n";
    feed(bytes + "$ \x1b[?1000h\x1b[?1006h");
    TerminalOutputView* output = window->pane->outputView();
    // The prompt's row as painted, in rows from the viewport's inset.
    const double liveTop = *output->geometryBox()->geometry.liveTopY;
    const int promptRow = int(std::lround((liveTop - kInset) / output->rowHeight()));
    // Within a pixel: the exit banner of this shell that never ran takes
    // room below, and the clicks land at the rows' middles.
    ASSERT_NEAR(liveTop, kInset + promptRow * output->rowHeight(), 1.0);
    EXPECT_EQ(clickAt(promptRow, 3), "\x1b[<0;4;1M");
    EXPECT_EQ(clickAt(promptRow - 2, 0), "");
}

} // namespace
} // namespace vantile
