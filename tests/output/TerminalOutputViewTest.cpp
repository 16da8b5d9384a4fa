#include "input/TerminalCellMetrics.h"
#include "input/TerminalInputWidget.h"
#include "output/OutputRowPainter.h"
#include "output/OutputViewFixture.h"
#include "output/TerminalRowHeight.h"

#include <QClipboard>
#include <QDir>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QScreen>
#include <QTest>

#include <cmath>

namespace vantile {
namespace {

using test::OutputViewFixture;

constexpr double kInset = TerminalOutputView::kContentInset;

class OutputPaint : public OutputViewFixture {
protected:
    // The inside of a cell span (a pixel off each edge, so that neighbours'
    // antialiasing does not count), in image pixels.
    QRect cellRect(int row, int cell, int cells = 1) const
    {
        const double x0 = kInset + cell * view->cellWidth();
        const double x1 = x0 + cells * view->cellWidth();
        const double y0 = kInset + row * view->rowHeight() - view->scrollY();
        return QRect(QPoint(int(std::ceil(x0)) + 1, int(y0) + 1),
                     QPoint(int(std::floor(x1)) - 2, int(y0 + view->rowHeight()) - 2));
    }

    static bool hasInk(const QImage& image, QRect rect, QColor background)
    {
        for (int y = rect.top(); y <= rect.bottom(); ++y)
            for (int x = rect.left(); x <= rect.right(); ++x) {
                const QColor c = image.pixelColor(x, y);
                if (std::abs(c.red() - background.red()) + std::abs(c.green() - background.green())
                        + std::abs(c.blue() - background.blue())
                    > 60)
                    return true;
            }
        return false;
    }

    QColor background() const { return toQColor(AppTheme::terminalBackground()); }
};

TEST(TerminalRowHeight, IsTheCellMetricsLineHeightOfTheTerminalFont)
{
    for (double size : {9.0, 12.0, 13.5, 24.0}) {
        const QFont font = TerminalCellMetrics::font(QStringLiteral("SF Mono"), size);
        const QFontMetricsF metrics(font);
        const double expected = std::max(
            {std::ceil(metrics.ascent() + metrics.descent() + metrics.leading()), std::ceil(size * 1.2), 1.0});
        EXPECT_EQ(terminalRowHeight(font), expected) << size;
        EXPECT_EQ(terminalRowHeight(QStringLiteral("SF Mono"), size), expected) << size;
    }
}

TEST_F(OutputPaint, ClustersSitOnTheCellGridByDisplayWidth)
{
    feed("\xe4\xb8\xadX\r\n" // 0: CJK, two cells
         "  X\r\n" // 1: the reference
         "\xf0\x9f\x98\x80X\r\n" // 2: emoji, two cells
         "e\xcc\x81X\r\n" // 3: e and a combining acute: one cell
         "eX\r\n"); // 4
    makeView();
    ASSERT_EQ(session->lines().size(), 5u);
    const QImage image = view->renderViewport();
    const QColor bg = background();
    auto same = [&](int rowA, int rowB, int cell) {
        return image.copy(cellRect(rowA, cell)) == image.copy(cellRect(rowB, cell));
    };
    // The character after a wide one starts on the grid: drawn exactly as
    // after two spaces.
    EXPECT_TRUE(same(0, 1, 2));
    EXPECT_TRUE(same(2, 1, 2));
    EXPECT_TRUE(hasInk(image, cellRect(1, 2), bg));
    // The wide glyphs cover both their cells.
    EXPECT_TRUE(hasInk(image, cellRect(0, 0), bg));
    EXPECT_TRUE(hasInk(image, cellRect(0, 1), bg));
    EXPECT_TRUE(hasInk(image, cellRect(2, 0), bg));
    EXPECT_TRUE(hasInk(image, cellRect(2, 1), bg));
    // The mark is drawn in its base's cell and moves nothing after it.
    EXPECT_FALSE(same(3, 4, 0));
    EXPECT_TRUE(same(3, 4, 1));
    EXPECT_FALSE(hasInk(image, cellRect(3, 2), bg));
}

TEST_F(OutputPaint, ColoursAndBackgroundsLandInTheirCells)
{
    feed("\x1b[31mR\x1b[0m\x1b[44m  \x1b[0mZ\x1b[42m\x1b[30mk\x1b[0m\r\n");
    makeView();
    ASSERT_EQ(session->lines().size(), 1u);
    const StyledText& line = session->lines()[0];
    std::optional<Color> blue;
    std::optional<Color> green;
    for (const StyledRun& run : line.runs()) {
        if (line.runText(run) == "  ")
            blue = run.style.background;
        if (line.runText(run) == "k")
            green = run.style.background;
    }
    ASSERT_TRUE(blue && green);
    const QImage image = view->renderViewport();
    const QColor bg = background();
    auto centre = [&](int cell) { return image.pixelColor(cellRect(0, cell).center()); };
    // Red ink in the first cell only.
    bool red = false;
    const QRect first = cellRect(0, 0);
    for (int y = first.top(); y <= first.bottom(); ++y)
        for (int x = first.left(); x <= first.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            red = red || (c.red() > 150 && c.green() < 110 && c.blue() < 110);
        }
    EXPECT_TRUE(red);
    EXPECT_EQ(centre(1), toQColor(*blue));
    EXPECT_EQ(centre(2), toQColor(*blue));
    EXPECT_NE(centre(3), toQColor(*blue));
    EXPECT_TRUE(hasInk(image, cellRect(0, 3), bg));
    // The background stops at its cells: the gap above the row and the cell
    // after the last run are the terminal's.
    EXPECT_EQ(image.pixelColor(cellRect(0, 4).center()).rgb(), toQColor(*green).rgb());
    EXPECT_EQ(image.pixelColor(cellRect(0, 5).center()).rgb(), bg.rgb());
    EXPECT_EQ(image.pixelColor(2, 2).rgb(), bg.rgb());
}

// A row draws the glyphs of each colour together: every cell of a row whose
// cells all differ in colour (more colours than a row usually holds, too)
// shows its own character in its own colour, as it does alone on a row.
TEST_F(OutputPaint, EveryCellOfARowOfManyColoursShowsItsOwnInk)
{
    constexpr int kCells = 300;
    const auto pen = [](int cell) {
        return "\x1b[38;2;" + std::to_string(60 + cell % 190) + ";" + std::to_string(60 + cell / 190 * 100) + ";"
            + std::to_string(100 + cell * 7 % 150) + "m";
    };
    const auto glyph = [](int cell) { return char('A' + cell % 26); };
    std::string bytes;
    for (int cell = 0; cell < kCells; ++cell)
        bytes += pen(cell) + glyph(cell);
    bytes += "\x1b[0m\r\n";
    const int samples[] = {0, 1, 2, 127, 255, 256, 257, 298, 299};
    for (const int cell : samples)
        bytes += std::string(std::size_t(cell), ' ') + pen(cell) + glyph(cell) + "\x1b[0m\r\n";
    session->outputRoad().setModelSize(24, kCells + 4);
    feed(bytes);
    makeView(QSize(int(2 * kInset + (kCells + 4) * 10), 400));
    view->setTerminalSize(kCells + 4, 24);
    ASSERT_GE(view->rowAreaColumns(), kCells);
    ASSERT_EQ(session->lines().size(), std::size(samples) + 1);
    const QImage image = view->renderViewport();
    for (std::size_t i = 0; i < std::size(samples); ++i) {
        const int cell = samples[i];
        EXPECT_TRUE(hasInk(image, cellRect(0, cell), background())) << cell;
        EXPECT_EQ(image.copy(cellRect(0, cell)), image.copy(cellRect(int(i) + 1, cell))) << cell;
    }
}

// A clear starts the line ids again at 0; the lines after it must not be
// drawn from the rows cached for the lines before it.
TEST_F(OutputPaint, LinesAfterAClearShowTheirOwnText)
{
    feed("old first\r\nold second\r\n");
    makeView();
    const QImage before = view->renderViewport();
    session->outputRoad().clearAllScrollback();
    feed("new 1\r\nnew 2\r\n");
    ASSERT_EQ(session->outputRoad().lineIDs().front(), 0);
    const QImage after = view->renderViewport();
    EXPECT_NE(after, before);
    view->bumpLocalEpoch(); // every row built afresh
    EXPECT_EQ(view->renderViewport(), after);
}

TEST_F(OutputPaint, AlternateScreenRowsAreBlackInTheLightAppearanceToo)
{
    AppTheme::setLightMode(true);
    makeSession(1000);
    feed("before\r\n\x1b[?1049h\x1b[H\x1b[2Jhello");
    ASSERT_TRUE(session->isAlternateScreen());
    // Tall enough for the whole screen above the strips.
    makeView(QSize(640, 480));
    ASSERT_TRUE(view->composition().alternateScreen);
    const QImage image = view->renderViewport();
    const double y = kInset + view->rowHeight() / 2 - view->scrollY();
    const double right = view->viewport()->width() - kInset - 3;
    EXPECT_EQ(image.pixelColor(int(right), int(y)).rgb(), QColor(Qt::black).rgb());
    EXPECT_EQ(image.pixelColor(int(kInset + 8 * view->cellWidth()), int(y)).rgb(), QColor(Qt::black).rgb());
    // Edge to edge: the insets and the room below the last row are black too.
    EXPECT_EQ(image.pixelColor(3, int(y)).rgb(), QColor(Qt::black).rgb());
    EXPECT_EQ(image.pixelColor(image.width() - 2, image.height() - 2).rgb(), QColor(Qt::black).rgb());
    EXPECT_TRUE(hasInk(image, cellRect(0, 0), Qt::black));

    // Back on the normal screen: the committed lines on the light background.
    feed("\x1b[?1049l");
    ASSERT_FALSE(view->composition().alternateScreen);
    const QImage normal = view->renderViewport();
    EXPECT_EQ(normal.pixelColor(int(right), int(kInset + view->rowHeight() / 2 - view->scrollY())).rgb(),
              toQColor(AppTheme::lightTerminalBg).rgb());
}

TEST_F(OutputPaint, TranslucentBelowOpacityPointNineNine)
{
    feed("x\r\n");
    makeView();
    view->setTerminalOpacity(0.5);
    EXPECT_NEAR(view->renderViewport().pixelColor(2, 2).alphaF(), 0.5, 0.01);
    view->setTerminalOpacity(0.995);
    EXPECT_EQ(view->renderViewport().pixelColor(2, 2).alpha(), 255);
}

TEST_F(OutputPaint, DimsUnmatchedLinesWhileSearching)
{
    feed("\x1b[41mAAAA\x1b[0m\r\n\x1b[41mAAAA\x1b[0m\r\n");
    makeView();
    const QColor full = view->renderViewport().pixelColor(cellRect(0, 1).center());
    view->setSearch(true, QStringLiteral("A"), {1});
    const QImage image = view->renderViewport();
    EXPECT_NE(image.pixelColor(cellRect(0, 1).center()), full);
    EXPECT_EQ(image.pixelColor(cellRect(1, 1).center()), full);
    view->setSearch(true, QString(), {1});
    EXPECT_EQ(view->renderViewport().pixelColor(cellRect(0, 1).center()), full);
}

TEST_F(OutputPaint, LongLinesWrapIntoTheExpectedRows)
{
    const std::string wide = "\xe4\xb8\xad";
    std::string wides;
    for (int i = 0; i < 5461; ++i)
        wides += wide;
    feed(std::string(16384, 'x') + "\r\n" + wides + "\r\n");
    makeView();
    ASSERT_EQ(session->lines().size(), 2u);
    // The view fits more than the terminal's 80 columns: lines wrap where
    // the shell wraps them.
    const int fit = int(std::floor((view->viewport()->width() - 2 * kInset) / view->cellWidth() + 1e-6));
    ASSERT_GT(fit, 80);
    const int cols = 80;
    EXPECT_EQ(view->rowAreaColumns(), cols);
    EXPECT_EQ(view->wrappedRows(0), (16384 + cols - 1) / cols);
    EXPECT_EQ(view->wrappedRows(1), (5461 + cols / 2 - 1) / (cols / 2));
    // The last row of the wide line, at the bottom: its first cells have ink.
    const QImage image = view->renderViewport();
    const int lastRow = view->wrappedRows(0) + view->wrappedRows(1) - 1;
    EXPECT_TRUE(hasInk(image, cellRect(lastRow, 0), background()));
}

class OutputHeights : public OutputViewFixture {
protected:
    double expectedHeight(int cols) const
    {
        int rows = 1; // the live line
        for (const StyledText& line : session->lines()) {
            const auto width = int(Unicode::graphemeCount(line.text()));
            rows += std::max(1, (width + cols - 1) / cols);
        }
        return 2 * kInset + TerminalOutputView::kBottomAnchorHeight + rows * view->rowHeight();
    }
    int columns() const { return view->rowAreaColumns(); }
};

TEST_F(OutputHeights, ContentIsTheSumOfWrappedRowsAndFollowsWidthAndTrimming)
{
    makeSession(6);
    makeView(QSize(400, 300));
    const int cols = columns();
    for (int width : {0, 5, cols, cols + 1, 3 * cols + 7, 2 * cols})
        feed(std::string(std::size_t(width), 'a') + "\r\n");
    ASSERT_EQ(session->lines().size(), 6u);
    EXPECT_EQ(view->contentHeight(), expectedHeight(cols));
    EXPECT_EQ(view->wrappedRows(4), 4);

    view->resize(700, 300);
    ASSERT_GT(columns(), cols);
    EXPECT_EQ(view->contentHeight(), expectedHeight(columns()));
    EXPECT_EQ(view->wrappedRows(4), (3 * cols + 7 + columns() - 1) / columns());

    // Trimmed at the top: the first lines leave, their rows with them.
    feed(std::string(std::size_t(5 * columns()), 'b') + "\r\nshort\r\n");
    ASSERT_LE(session->lines().size(), 6u);
    ASSERT_EQ(session->lines().back().text(), "short");
    EXPECT_EQ(view->contentHeight(), expectedHeight(columns()));
    EXPECT_EQ(view->wrappedRows(int(session->lines().size()) - 2), 5);
    // The row under a y follows the prefix sums.
    const auto [line, row] = view->committedLineAt(kInset + (view->wrappedRows(0) + 0.5) * view->rowHeight());
    EXPECT_EQ(line, 1);
    EXPECT_EQ(row, 0);
}

TEST_F(OutputHeights, AlternateScreenAndInPlaceRowsAreOneRowEach)
{
    makeView(QSize(300, 300));
    feed(std::string(200, 'a') + "\r\n\x1b[?1049h\x1b[H\x1b[2J" + std::string(200, 'z'));
    ASSERT_TRUE(view->composition().alternateScreen);
    const auto rows = session->altScreen().screenBufferScrollbackLines().size()
        + session->altScreen().screenBufferLines().size();
    EXPECT_EQ(view->contentHeight(),
              2 * kInset + TerminalOutputView::kBottomAnchorHeight + double(rows) * view->rowHeight());
    // The grid's top edge is the live top.
    ASSERT_TRUE(view->geometryBox()->geometry.liveTopY.has_value());
}

TEST_F(OutputHeights, AnIndexOutOfRangePaintsAnEmptyLine)
{
    feed("one\r\ntwo\r\n");
    makeView();
    const PTYOutputLine row = view->outputRow(7);
    EXPECT_TRUE(row.attributedLine.empty());
    EXPECT_TRUE(row.isHighlighted);
    EXPECT_TRUE(row.allowsTextSelection);
    EXPECT_EQ(row.padToColumns, 79);
    EXPECT_FALSE(view->screenBufferRow(0).has_value());
    EXPECT_FALSE(view->inlineRegionRow(-1).has_value());
    view->setTerminalSize(1, 5);
    EXPECT_EQ(view->outputRow(0).padToColumns, 0);
    EXPECT_FALSE(view->renderViewport().isNull());
}

// What a view repaints: nothing while its pane is quiet but a blinking
// cursor's cell, and for a typed character its row and the cursor.
class OutputRepaint : public OutputViewFixture {
protected:
    QRegion paintedAfter(const std::string& bytes)
    {
        settle();
        QCoreApplication::processEvents();
        view->takePaintedRegion();
        if (!bytes.empty())
            feed(bytes);
        QCoreApplication::processEvents();
        return view->takePaintedRegion();
    }

    // The rows of the viewport a region touches.
    int rowsTouched(const QRegion& region) const
    {
        const QRect box = region.boundingRect();
        return box.isEmpty() ? 0 : int(std::ceil((box.height() - 2) / view->rowHeight()));
    }
};

TEST_F(OutputRepaint, AQuietPaneRepaintsNothingButABlinkingCursorsCell)
{
    for (const bool blinking : {false, true}) {
        SCOPED_TRACE(blinking ? "blinking" : "steady");
        makeSession(1000);
        makeView();
        feed(std::string(blinking ? "\x1b[1 q" : "\x1b[2 q") + "one\r\ntwo\r\n$ ");
        paintedAfter("");
        clock.advance(std::chrono::seconds(3));
        QCoreApplication::processEvents();
        const QRegion painted = view->takePaintedRegion();
        if (!blinking) {
            EXPECT_TRUE(painted.isEmpty()) << painted.boundingRect().width() << "x" << painted.boundingRect().height();
            continue;
        }
        const QRect cursor = view->cursorViewportRect().toAlignedRect().adjusted(-1, -1, 1, 1);
        EXPECT_FALSE(painted.isEmpty());
        EXPECT_TRUE(painted.subtracted(cursor).isEmpty());
    }
}

TEST_F(OutputRepaint, ACursorLeftAloneStopsBlinkingShownUntilTheNextKey)
{
    std::string sent;
    session->shell().setWriteSink([&](std::string_view bytes, bool) { sent.append(bytes); });
    makeView();
    feed("\x1b[1 q$ ");
    paintedAfter("");
    const BlinkingCursor& cursor = view->blinkingCursor();
    ASSERT_TRUE(cursor.isBlinking());
    clock.advance(BlinkingCursor::kIdleStop + std::chrono::seconds(1));
    QCoreApplication::processEvents();
    EXPECT_FALSE(cursor.isBlinking());
    EXPECT_TRUE(cursor.isBlinkOn());
    view->takePaintedRegion();
    clock.advance(std::chrono::seconds(5));
    QCoreApplication::processEvents();
    EXPECT_TRUE(view->takePaintedRegion().isEmpty());

    // A key that sends nothing wakes it as well as one that does.
    QTest::keyClick(view->inputView(), Qt::Key_Shift);
    EXPECT_TRUE(cursor.isBlinking());
    clock.advance(BlinkingCursor::kIdleStop + std::chrono::seconds(1));
    ASSERT_FALSE(cursor.isBlinking());
    QTest::keyClick(view->inputView(), Qt::Key_A);
    EXPECT_EQ(sent, "a");
    EXPECT_TRUE(cursor.isBlinking());
    // And so does output.
    clock.advance(BlinkingCursor::kIdleStop + std::chrono::seconds(1));
    ASSERT_FALSE(cursor.isBlinking());
    feed("a");
    EXPECT_TRUE(cursor.isBlinking());
}

TEST_F(OutputRepaint, ATypedCharacterRepaintsItsRowAndTheCursorOnly)
{
    struct Case {
        const char* name;
        std::string prompt;
    };
    const std::vector<Case> cases{
        {"live line", "one\r\ntwo\r\n$ "},
        {"prompt being edited", "one\r\ntwo\r\n\x1b]133;A\x07$ "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        makeSession(1000);
        makeView();
        feed("\x1b[2 q" + c.prompt);
        const QRegion painted = paintedAfter("l");
        EXPECT_FALSE(painted.isEmpty());
        EXPECT_EQ(rowsTouched(painted), 1) << painted.boundingRect().height();
        const QRect row = painted.boundingRect();
        EXPECT_NEAR(row.center().y(), view->cursorViewportRect().center().y(), view->rowHeight() / 2);
        // Inside the insets: the pane's ring over the view's edge stays.
        const int inset = int(TerminalOutputView::kContentInset);
        EXPECT_GE(row.left(), inset - 1);
        EXPECT_LE(row.right(), view->viewport()->width() - inset);
        EXPECT_EQ(rowsTouched(paintedAfter("s")), 1);
    }
}

// A shell's echo of a typed key repaints the cells it changed and the
// cursor's old and new places, one small box, and the window then shows
// what a repaint of the whole view shows: keys are typed into the input
// view and the session gets the echo a shell would send.
TEST_F(OutputRepaint, AnEchoRepaintsItsCellsAloneAndTheWindowShowsWhatAFullRepaintShows)
{
    struct Echo {
        Qt::Key key;
        std::string bytes; // what the shell sends back
        int cells; // the widest box the echo may repaint, in cells
    };
    // Backspace, moves and an insertion redraw as readline does them.
    const std::vector<Echo> echoes{
        {Qt::Key_L, "l", 4},
        {Qt::Key_S, "s", 4},
        {Qt::Key_Backspace, "\b\x1b[K", 4},
        {Qt::Key_S, "s", 4},
        {Qt::Key_Left, "\b", 3},
        {Qt::Key_Left, "\b", 3},
        {Qt::Key_X, "xls\b\b", 6},
        {Qt::Key_End, "\x1b[2C", 4},
        {Qt::Key_A, "\xe4\xb8\xad", 5},
    };
    struct Case {
        const char* name;
        std::string prompt;
    };
    const std::vector<Case> cases{
        {"live line", "one\r\ntwo\r\n$ "},
        {"prompt being edited", "one\r\ntwo\r\n\x1b]133;A\x07$ "},
        {"coloured prompt", "one\r\n\x1b[1;32muser@host\x1b[0m:\x1b[34m~/src\x1b[0m$ "},
        {"coloured prompt being edited", "one\r\n\x1b]133;A\x07\x1b[1;32muser@host\x1b[0m:\x1b[34m~\x1b[0m$ "},
    };
    // The view's picture on the screen (the window's backing store), to set
    // beside a full repaint.
    const auto shown = [this] {
        const QPoint at = view->viewport()->mapTo(view->window(), QPoint());
        return view->screen()
            ->grabWindow(view->window()->winId(), at.x(), at.y(), view->viewport()->width(),
                         view->viewport()->height())
            .toImage()
            .convertToFormat(QImage::Format_RGB32);
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        makeSession(1000);
        std::string echo;
        session->shell().setWriteSink([&](std::string_view, bool) { feed(echo); });
        makeView();
        feed("\x1b[2 q" + c.prompt);
        paintedAfter("");
        const int inset = int(TerminalOutputView::kContentInset);
        const QRect rows = view->viewport()->rect().adjusted(inset, inset, -inset, -inset);
        ASSERT_EQ(shown().copy(rows), view->renderViewport().convertToFormat(QImage::Format_RGB32).copy(rows));
        for (const Echo& e : echoes) {
            SCOPED_TRACE(e.bytes);
            echo = e.bytes;
            view->takePaintedRegion();
            QTest::keyClick(view->inputView(), e.key);
            QCoreApplication::processEvents();
            const QRegion painted = view->takePaintedRegion();
            EXPECT_EQ(painted.rectCount(), 1);
            EXPECT_EQ(rowsTouched(painted), 1);
            EXPECT_LE(painted.boundingRect().width(), e.cells * view->cellWidth() + 3);
            EXPECT_TRUE(painted.boundingRect().intersects(view->cursorViewportRect().toAlignedRect()));
            EXPECT_EQ(shown().copy(rows), view->renderViewport().convertToFormat(QImage::Format_RGB32).copy(rows));
        }
    }
}

// A region's cursor row is read live from the session: when output moves the
// cursor down (a command run on a cleared screen), its old cell is repainted
// too, or a stale block stays behind after the command.
TEST_F(OutputRepaint, ACursorMovedByOutputInARegionRepaintsItsOldCell)
{
    makeSession(1000);
    session->outputRoad().setModelSize(8, 80);
    makeView(QSize(640, 400));
    feed("\x1b[2 qone\r\nvm# \x1b[H\x1b[Jvm# \x1b[Kecho two");
    ASSERT_FALSE(session->inlineRegion().inlineRegionLines().empty());
    paintedAfter("");
    const QRegion before = QRegion(view->cursorViewportRect().toAlignedRect()).intersected(view->viewport()->rect());
    ASSERT_FALSE(before.isEmpty());
    const QRegion painted = paintedAfter("\r\r\ntwo\r\nvm# ");
    EXPECT_FALSE(QRegion(view->cursorViewportRect().toAlignedRect()).intersects(before));
    EXPECT_EQ(painted.intersected(before), before);
}

// Output that moves a blinking cursor shows it at its new place at once, in
// whatever phase the blink was: after zsh's Ctrl-L the prompt's cursor is
// there to see, not hidden until the next tick (or, with reduced motion, the
// next line).
TEST_F(OutputRepaint, ACursorMovedByOutputShowsAtOnceWhateverTheBlinksPhase)
{
    std::string lines;
    for (int i = 1; i <= 30; ++i)
        lines += std::to_string(i) + "\r\n";
    struct Case {
        const char* name;
        std::string before;
        std::string moving;
    };
    const std::vector<Case> cases{
        {"zsh's Ctrl-L", lines + "vm# ", "\x1b[H\x1b[J\x1b[0m\x1b[27m\x1b[24m\x1b[Jvm# \x1b[K"},
        {"clear", lines + "$ ", "clear\r\n\x1b[H\x1b[2J$ "},
        {"a typed character", "$ ", "l"},
        {"a new prompt", "$ ", "ls\r\na b\r\n$ "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        makeSession(1000);
        session->outputRoad().setModelSize(17, 56);
        session->outputRoad().flushNow();
        makeView(QSize(480, 400));
        view->setTerminalSize(56, 17);
        feed("\x1b[1 q" + c.before);
        paintedAfter("");
        // Awake (a key that sends nothing), then caught in the blink's "off"
        // phase.
        QTest::keyClick(view->inputView(), Qt::Key_Shift);
        for (int tick = 0; tick < 3 && view->blinkingCursor().isBlinkOn(); ++tick) {
            clock.advance(SharedBlinkTimer::kInterval);
            QCoreApplication::processEvents();
        }
        ASSERT_FALSE(view->blinkingCursor().isBlinkOn());
        const QRegion painted = paintedAfter(c.moving);
        const QRect cursor = view->cursorViewportRect().toAlignedRect();
        ASSERT_FALSE(cursor.isEmpty());
        EXPECT_TRUE(view->blinkingCursor().isBlinkOn());
        EXPECT_EQ(painted.intersected(cursor), QRegion(cursor));
        // The block is painted over the blank cell after the prompt.
        const QImage image = view->renderViewport().convertToFormat(QImage::Format_RGB32);
        const QColor blank = toQColor(AppTheme::terminalBackground());
        const QColor centre = image.pixelColor(cursor.center());
        EXPECT_GT(std::abs(centre.red() - blank.red()) + std::abs(centre.green() - blank.green())
                      + std::abs(centre.blue() - blank.blue()),
                  60)
            << centre.name().toStdString();
    }
}

class OutputSelectionTest : public OutputViewFixture {};

TEST_F(OutputSelectionTest, DragsSelectClustersAndJoinLinesWithOneLineFeed)
{
    feed("hello world\r\nsecond line\r\n" + std::string(50, 'w') + "\r\n\xe4\xb8\xad\xe6\x96\x87 ok\r\n");
    makeView(QSize(300, 400));
    const int cols = view->rowAreaColumns();
    ASSERT_LT(cols, 50);
    struct Case {
        const char* name;
        int fromLine, fromRow, fromCell, toLine, toRow, toCell;
        std::string text;
    };
    const std::string ws(50, 'w');
    const Case cases[] = {
        {"across two lines", 0, 0, 2, 1, 0, 3, "llo world\nsec"},
        {"backwards", 1, 0, 3, 0, 0, 2, "llo world\nsec"},
        {"across a wrapped line: no break", 2, 0, 5, 2, 1, 5, ws.substr(5, std::size_t(cols))},
        {"past the text: trailing padding trimmed", 0, 0, 6, 0, 0, 30 < cols ? 30 : cols - 1, "world"},
        // Pressed on the right half of a wide character, the boundary is after it.
        {"wide characters snap whole", 3, 0, 1, 3, 0, 3, "\xe6\x96\x87"},
    };
    for (const auto& c : cases) {
        QPointF from = cellCentre(c.fromLine, c.fromRow, c.fromCell) - QPointF(view->cellWidth() / 2 - 1, 0);
        QPointF to = cellCentre(c.toLine, c.toRow, c.toCell) - QPointF(view->cellWidth() / 2 - 1, 0);
        drag(from, to);
        EXPECT_TRUE(view->hasSelection()) << c.name;
        EXPECT_EQ(view->selectedText().toStdString(), c.text) << c.name;
    }
}

TEST_F(OutputSelectionTest, DoubleClickSelectsAWordTripleClickALine)
{
    feed("ls /usr/share/doc && echo done\r\n");
    makeView();
    clicks(cellCentre(0, 0, 7), 2);
    EXPECT_EQ(view->selectedText(), QStringLiteral("/usr/share/doc"));
    clicks(cellCentre(0, 0, 25), 3);
    EXPECT_EQ(view->selectedText(), QStringLiteral("ls /usr/share/doc && echo done"));
    // A single click drops it; copy puts the text on the clipboard.
    clicks(cellCentre(0, 0, 1), 1);
    EXPECT_FALSE(view->hasSelection());
    view->selectAll();
    view->copySelection();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("ls /usr/share/doc && echo done"));
}

TEST_F(OutputSelectionTest, SurvivesAppendsShrinksOnTrimAndDropsOnEpochs)
{
    makeSession(4);
    feed("one\r\ntwo\r\nthree\r\n");
    makeView();
    drag(cellLeft(0, 0, 0), cellLeft(2, 0, 5));
    ASSERT_EQ(view->selectedText(), QStringLiteral("one\ntwo\nthree"));
    feed("four\r\n");
    EXPECT_EQ(view->selectedText(), QStringLiteral("one\ntwo\nthree"));
    // "one" trimmed: the selection begins at the first line left.
    feed("five\r\n");
    ASSERT_EQ(session->lines().front().text(), "two");
    EXPECT_EQ(view->selectedText(), QStringLiteral("two\nthree"));
    feed("six\r\nseven\r\neight\r\n");
    EXPECT_FALSE(view->hasSelection());

    view->selectAll();
    ASSERT_TRUE(view->hasSelection());
    view->setEpoch(1);
    EXPECT_FALSE(view->hasSelection());
    view->selectAll();
    view->bumpLocalEpoch();
    EXPECT_FALSE(view->hasSelection());
    EXPECT_EQ(view->localEpoch(), 1);
}

// Rows redrawn in place and the live line are selected by their place on
// the screen: when the text there changes (top redrawing, a region
// scrolling, a line typed on), the highlight would lie over other text and a
// copy would take that, so the selection goes, as in xterm. A change
// elsewhere keeps it.
TEST_F(OutputSelectionTest, ASelectionInRowsRedrawnInPlaceGoesWhenTheirTextChanges)
{
    struct Case {
        const char* name;
        std::string before;
        int row;
        std::string selected;
        std::string change;
        bool kept;
    };
    const std::string region = "first\r\nsecond\r\nthird\r\n\x1b[3A";
    const std::vector<Case> cases{
        {"the selected row redrawn", region, 1, "second", "\r\n\x1b[Kmoved", false},
        {"another row redrawn", region, 1, "second", "\x1b[Kchanged", true},
        {"the region scrolled", region, 1, "second", "\x1b[24;1H\r\n\r\n", false},
        {"a line typed on", "$ ls", 0, "$ ls", " -l", false},
        {"the live line committed", "$ ls", 0, "$ ls", "\r\n", false},
        {"the cursor alone moved", "$ ls", 0, "$ ls", "\b", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        makeSession(1000);
        makeView(QSize(640, 400));
        feed(c.before);
        const std::size_t liveRows = session->inlineRegion().inlineRegionLines().empty()
            ? (view->liveLine() ? view->liveLine()->rows.size() : 0)
            : session->inlineRegion().inlineRegionLines().size();
        ASSERT_GT(liveRows, std::size_t(c.row));
        const double top = view->liveTopContentY() - view->scrollY() + (c.row + 0.5) * view->rowHeight();
        const auto at = [&](int cell) { return QPointF(TerminalOutputView::kContentInset + (cell + 0.1) * view->cellWidth(), top); };
        drag(at(0), at(int(c.selected.size())));
        ASSERT_EQ(view->selectedText().toStdString(), c.selected);
        feed(c.change);
        EXPECT_EQ(view->hasSelection(), c.kept);
        if (c.kept) {
            EXPECT_EQ(view->selectedText().toStdString(), c.selected);
        }
    }
}

TEST_F(OutputSelectionTest, DraggingPastTheBottomScrollsAndTheInputViewDropsIt)
{
    std::string text;
    for (int i = 0; i < 100; ++i)
        text += "line " + std::to_string(i) + "\r\n";
    feed(text);
    makeView(QSize(400, 200));
    view->setScrollY(0);
    mouse(QEvent::MouseButtonPress, cellLeft(0, 0, 0));
    mouse(QEvent::MouseMove, QPointF(20, view->viewport()->height() + 40));
    ASSERT_TRUE(test::waitUntil([&] { return view->scrollY() > 3 * view->rowHeight(); }));
    mouse(QEvent::MouseButtonRelease, QPointF(20, view->viewport()->height() + 40));
    EXPECT_TRUE(view->selectedText().startsWith(QStringLiteral("line 0\nline 1\nline 2\n")));
    // The input view's tear-down goes through the bridge.
    ASSERT_EQ(view->inputView()->outputSelection(), view.get());
    view->inputView()->outputSelection()->clearSelection();
    EXPECT_FALSE(view->hasSelection());
    // The view never takes the keyboard.
    EXPECT_EQ(view->focusPolicy(), Qt::NoFocus);
    EXPECT_EQ(view->viewport()->focusPolicy(), Qt::NoFocus);
}

TEST(OutputEndToEnd, ARealShellsOutputIsDrawnAndSelectable)
{
    // A home of its own: the user's start-up files stay out of it.
    const test::ScopedHome home;
    PTYSession::Options options;
    options.shellPath = "/bin/bash";
    options.workingDirectory = QDir::tempPath().toStdString();
    auto session = PTYSession::create(options);
    session->outputRoad().flushNow();
    session->setDisplayed(true);
    TerminalInputView bridge;
    bridge.paneID = QUuid::createUuid();
    TerminalOutputView view(session, bridge);
    view.resize(600, 300);
    view.show();
    // Typed once the prompt is up: a shell starting may drop what came before.
    ASSERT_TRUE(test::waitUntil([&] { return !session->rawCurrentLine().empty(); }, 10000));
    session->writeInput("echo vantile-$((6*7))\r", false);
    const auto hasAnswer = [&] {
        for (const auto& line : session->lines())
            if (line.text() == "vantile-42")
                return true;
        return false;
    };
    ASSERT_TRUE(test::waitUntil(hasAnswer, 10000));
    view.selectAll();
    EXPECT_TRUE(view.selectedText().contains(QStringLiteral("\nvantile-42")));
    EXPECT_GT(view.contentHeight(), 3 * view.rowHeight());
    EXPECT_FALSE(view.renderViewport().isNull());
    session->shell().terminate();
}

} // namespace
} // namespace vantile
