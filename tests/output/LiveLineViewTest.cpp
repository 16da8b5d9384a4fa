#include "emulation/SGR.h"
#include "input/TerminalFocusRouter.h"
#include "input/TerminalInputWidget.h"
#include "output/OutputRowPainter.h"
#include "output/OutputViewFixture.h"
#include "output/PaneStatusStrip.h"
#include "output/ScrollToBottomCapsule.h"
#include "output/ShellPlaceholders.h"
#include "platform/qt/Clipboard.h"
#include "theme/ThemePreset.h"

#include <QAbstractButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>

#include <cmath>
#include <mutex>
#include <string_view>
#include <utility>

namespace vantile {
namespace {

using test::OutputViewFixture;

constexpr double kInset = TerminalOutputView::kContentInset;

class LiveLineView : public OutputViewFixture {
protected:
    void lines(int count, const std::string& prefix = "line ")
    {
        std::string bytes;
        for (int i = 0; i < count; ++i)
            bytes += prefix + std::to_string(i) + "\r\n";
        feed(bytes);
    }
    double maxY() const { return view->verticalScrollBar()->maximum(); }
    // The user's own scroll (a wheel the input view passed on).
    void wheelTo(double y)
    {
        const double delta = view->scrollY() - y;
        QWheelEvent event(QPointF(50, 50), view->viewport()->mapToGlobal(QPointF(50, 50)), QPoint(0, int(delta)),
                          QPoint(0, 0), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(view->viewport(), &event);
    }
    // The committed line at the top of the viewport.
    std::int64_t topLineID() const
    {
        const auto [line, row] = view->committedLineAt(view->scrollY() + kInset + 1);
        return line < 0 ? -1 : session->outputRoad().lineIDs()[std::size_t(line)];
    }
    // Runs the scroll animation to its end.
    void finishAnimation()
    {
        for (int i = 0; i < 200 && view->isScrollAnimating(); ++i)
            clock.advance(std::chrono::milliseconds(17));
    }
};

TEST_F(LiveLineView, LockAndUnlockAtExactDistancesFromTheEnd)
{
    lines(100);
    makeView();
    ASSERT_EQ(view->scrollY(), maxY());
    ASSERT_FALSE(view->isScrollLocked());
    QSignalSpy spy(view.get(), &TerminalOutputView::scrollLockChanged);
    struct Step {
        double upFromEnd;
        bool locked;
    };
    // Over 40 up locks, under 18 unlocks, the band between keeps either state.
    const Step steps[] = {{18, false}, {40, false}, {41, true},  {40, true}, {18, true},
                          {17, false}, {40, false}, {200, true}, {0, false}};
    for (const Step& step : steps) {
        wheelTo(maxY() - step.upFromEnd);
        ASSERT_EQ(view->scrollY(), maxY() - step.upFromEnd);
        EXPECT_EQ(view->isScrollLocked(), step.locked) << step.upFromEnd;
        EXPECT_EQ(view->scrollToBottomCapsule() != nullptr, step.locked) << step.upFromEnd;
    }
    ASSERT_EQ(spy.count(), 4);
    EXPECT_EQ(spy.at(0).at(0).toBool(), true);
    EXPECT_EQ(spy.at(1).at(0).toBool(), false);
}

TEST_F(LiveLineView, OutputShorterThanTheViewportNeverLocks)
{
    lines(3);
    makeView();
    EXPECT_EQ(maxY(), 0);
    wheelTo(-500);
    wheelTo(0);
    EXPECT_FALSE(view->isScrollLocked());
}

TEST_F(LiveLineView, FollowsOutputUnlessLockedAndLockedOutputKeepsTheTarget)
{
    lines(100);
    makeView();
    lines(5, "more ");
    EXPECT_EQ(view->scrollY(), maxY());

    wheelTo(maxY() - 100);
    ASSERT_TRUE(view->isScrollLocked());
    view->setPromptNavTarget(3);
    const double held = view->scrollY();
    lines(5, "locked ");
    feed("prompt$ ");
    EXPECT_EQ(view->scrollY(), held);
    EXPECT_EQ(view->promptNavTarget(), 3);

    wheelTo(maxY());
    ASSERT_FALSE(view->isScrollLocked());
    EXPECT_EQ(view->promptNavTarget(), 3);
    lines(1, "after ");
    EXPECT_FALSE(view->promptNavTarget().has_value());
    EXPECT_EQ(view->scrollY(), maxY());
}

TEST_F(LiveLineView, ABurstOfCommitsAndRedrawsEndsInOneScroll)
{
    lines(50);
    makeView();
    QSignalSpy scrolls(view->verticalScrollBar(), &QScrollBar::valueChanged);
    for (int i = 0; i < 200; ++i) {
        const std::string bytes = "burst " + std::to_string(i) + "\r\n$ typed" + std::to_string(i);
        session->shell().readQueue().sync([&] { session->outputRoad().ingestOutput(bytes.data(), bytes.size()); });
        // The live line redrawn within the same turn.
        emit session->currentLineChanged();
    }
    settle();
    EXPECT_EQ(scrolls.count(), 1);
    EXPECT_EQ(view->scrollY(), maxY());
    EXPECT_EQ(session->currentLine().text(), "$ typed199");
}

TEST_F(LiveLineView, AtTheLineCapItKeepsFollowing)
{
    makeSession(60);
    lines(60);
    makeView();
    ASSERT_EQ(session->lines().size(), 60u);
    for (int round = 0; round < 3; ++round) {
        lines(1, "capped ");
        ASSERT_EQ(session->lines().size(), 60u);
        EXPECT_EQ(view->scrollY(), maxY()) << round;
    }
}

TEST_F(LiveLineView, LinesTrimmedAtTheTopWhileLockedLeaveTheViewInPlace)
{
    makeSession(80);
    lines(80);
    makeView();
    wheelTo(maxY() - 300);
    ASSERT_TRUE(view->isScrollLocked());
    const std::int64_t top = topLineID();
    lines(7, "trim ");
    ASSERT_EQ(session->lines().size(), 80u);
    EXPECT_EQ(topLineID(), top);
    EXPECT_TRUE(view->isScrollLocked());
}

TEST_F(LiveLineView, AlternateScreenFollowsScreenChangesOnlyAndFocusesTheActivePane)
{
    lines(100);
    makeView();
    QSignalSpy focus(view.get(), &TerminalOutputView::focusRequested);
    feed("\x1b[?1049h\x1b[H\x1b[2Jfull screen");
    ASSERT_TRUE(view->composition().alternateScreen);
    EXPECT_EQ(focus.count(), 1);
    EXPECT_EQ(view->scrollY(), maxY());
    // A jump request does nothing there.
    const double before = view->scrollY();
    view->requestPromptJump(2);
    EXPECT_FALSE(view->isScrollLocked());
    finishAnimation();
    EXPECT_EQ(view->scrollY(), before);
    feed("\x1b[?1049l");

    // An inactive pane's terminal is not focused.
    view->setActive(false);
    focus.clear();
    feed("\x1b[?1049h");
    EXPECT_EQ(focus.count(), 0);
}

TEST_F(LiveLineView, PromptJumpLocksFirstAndOutputDuringTheAnimationDoesNotPullItDown)
{
    lines(200);
    makeView();
    QSignalSpy locks(view.get(), &TerminalOutputView::scrollLockChanged);
    view->requestPromptJump(20);
    EXPECT_TRUE(view->isScrollLocked());
    ASSERT_EQ(locks.count(), 1);
    EXPECT_TRUE(view->isScrollAnimating());
    clock.advance(std::chrono::milliseconds(50));
    lines(3, "during ");
    finishAnimation();
    EXPECT_EQ(topLineID(), session->outputRoad().lineIDs()[20]);
    EXPECT_TRUE(view->isScrollLocked());
    EXPECT_EQ(view->promptNavTarget(), 20);

    // The capsule goes back down and clears the lock and the target.
    QWidget* capsule = view->scrollToBottomCapsule();
    ASSERT_NE(capsule, nullptr);
    EXPECT_GE(capsule->geometry().right(), view->width() - 12 - 8);
    // It sits in the output area, clear of the strips and their statistics.
    EXPECT_TRUE(view->outputArea().contains(capsule->geometry())) << "capsule at " << capsule->geometry().y();
    EXPECT_GE(view->outputArea().bottom() - capsule->geometry().bottom(), 12 - 6);
    QTest::mouseClick(capsule, Qt::LeftButton, {}, capsule->rect().center());
    EXPECT_FALSE(view->isScrollLocked());
    EXPECT_FALSE(view->promptNavTarget().has_value());
    finishAnimation();
    EXPECT_EQ(view->scrollY(), maxY());
    EXPECT_EQ(view->scrollToBottomCapsule(), nullptr);
}

TEST_F(LiveLineView, APromptJumpWithoutAValidTargetUnlocksAndGoesToTheBottom)
{
    lines(200);
    makeView();
    for (std::optional<long long> target : {std::optional<long long>(), std::optional<long long>(-1),
                                            std::optional<long long>(200), std::optional<long long>(5000)}) {
        wheelTo(maxY() - 500);
        ASSERT_TRUE(view->isScrollLocked());
        view->requestPromptJump(target);
        EXPECT_FALSE(view->isScrollLocked());
        finishAnimation();
        EXPECT_EQ(view->scrollY(), maxY());
    }
}

TEST_F(LiveLineView, LiveEdgesAndReportedSizeAfterResizeAndScroll)
{
    lines(100);
    feed("$ ls");
    makeView(QSize(640, 400));
    QSignalSpy sizes(view.get(), &TerminalOutputView::outputAreaSizeChanged);
    const auto& geometry = view->geometryBox()->geometry;
    auto expectEdges = [&](const char* when) {
        int committed = 0;
        for (int i = 0; i < int(session->lines().size()); ++i)
            committed += view->wrappedRows(i);
        const double top = kInset + committed * view->rowHeight() - view->scrollY();
        ASSERT_TRUE(geometry.liveTopY.has_value()) << when;
        EXPECT_DOUBLE_EQ(*geometry.liveTopY, top) << when;
        ASSERT_TRUE(geometry.liveBottomY.has_value()) << when;
        EXPECT_DOUBLE_EQ(*geometry.liveBottomY, top + view->rowHeight()) << when;
    };
    expectEdges("shown");
    // At the bottom the live row ends just above the bottom inset.
    EXPECT_DOUBLE_EQ(*geometry.liveBottomY,
                     view->viewport()->height() - kInset - TerminalOutputView::kBottomAnchorHeight);

    view->resize(500, 300);
    ASSERT_EQ(sizes.count(), 1);
    // The output area: the view less the strips under it (and the banner
    // of this shell that never ran).
    ASSERT_NE(view->shellExitedBanner(), nullptr);
    EXPECT_EQ(sizes.at(0).at(0).toSizeF(),
              QSizeF(500, 300 - view->statusStrip()->height() - view->shellExitedBanner()->height()));
    EXPECT_EQ(sizes.at(0).at(0).toSizeF(), QSizeF(view->viewport()->size()));
    expectEdges("resized");
    wheelTo(maxY() - 123);
    expectEdges("scrolled");
    view->resize(500, 300);
    EXPECT_EQ(sizes.count(), 1);
}

TEST_F(LiveLineView, TheLiveLineWrapsAndTheCursorFollowsOnThePixels)
{
    makeView(QSize(300, 200));
    const int n = int(std::floor((300 - 20) / view->cellWidth()));
    feed("$ " + std::string(std::size_t(n + 5), 'x'));
    ASSERT_TRUE(view->liveLine().has_value());
    ASSERT_EQ(view->liveLine()->rows.size(), 2u);
    EXPECT_EQ(view->liveLine()->rows[1].text(), "xxxxxxx");
    const QRectF cursor = view->cursorViewportRect();
    const double liveTop = *view->geometryBox()->geometry.liveTopY;
    // Just after the seventh character of the second row.
    EXPECT_DOUBLE_EQ(cursor.left(), kInset + 7 * view->cellWidth());
    EXPECT_DOUBLE_EQ(cursor.top(), liveTop + view->rowHeight());
    EXPECT_DOUBLE_EQ(cursor.height(), view->rowHeight());

    const QColor background = toQColor(AppTheme::terminalBackground());
    auto cursorPixel = [&] { return view->renderViewport().pixelColor(cursor.center().toPoint()); };
    // The shared tick flips the phase; drawn in the accent when on, not at all when off.
    ASSERT_TRUE(view->blinkingCursor().isBlinking());
    const bool phase = view->blinkingCursor().isBlinkOn();
    const QColor first = cursorPixel();
    clock.advance(std::chrono::milliseconds(530));
    EXPECT_NE(view->blinkingCursor().isBlinkOn(), phase);
    const QColor second = cursorPixel();
    const QColor on = phase ? first : second;
    EXPECT_EQ(phase ? second : first, background);
    QColor expected = toQColor(vantile::accent(AppTheme::currentPreset()));
    expected.setAlphaF(0.55f);
    const QColor blended = QColor::fromRgbF(expected.redF() * 0.55f + background.redF() * 0.45f,
                                            expected.greenF() * 0.55f + background.greenF() * 0.45f,
                                            expected.blueF() * 0.55f + background.blueF() * 0.45f);
    EXPECT_NEAR(on.red(), blended.red(), 3);
    EXPECT_NEAR(on.green(), blended.green(), 3);
    EXPECT_NEAR(on.blue(), blended.blue(), 3);

    // Arrow left: the cursor moves back one cell.
    feed("\x1b[D");
    EXPECT_DOUBLE_EQ(view->cursorViewportRect().left(), kInset + 6 * view->cellWidth());

    // Unfocused: place kept, nothing drawn. Inactive: no cursor at all.
    view->setTerminalFocused(false);
    EXPECT_FALSE(view->cursorViewportRect().isEmpty());
    EXPECT_FALSE(view->blinkingCursor().isBlinking());
    view->setActive(false);
    EXPECT_TRUE(view->cursorViewportRect().isEmpty());
}

// A live line many screens long (a screen redrawn over and over) has only
// the rows on view cut from it; scrolled up to its start, every row shown
// holds its own cells in their own colours.
TEST_F(LiveLineView, ScrolledUpOverALongLiveLineEveryRowIsItsOwn)
{
    makeView(QSize(300, 200));
    // Each cell in its own colour; the letter changes every 37 cells.
    constexpr int kCells = 3000;
    std::string bytes;
    for (int i = 0; i < kCells; ++i)
        bytes += "\x1b[38;5;" + std::to_string(16 + i % 200) + "m" + char('A' + (i / 37) % 26);
    feed(bytes);
    ASSERT_TRUE(view->liveLine().has_value());
    const LiveLineLayout::LiveRows& rows = view->liveLine()->rows;
    const std::size_t columns = rows[0].text().size();
    ASSERT_GT(columns, 0u);
    // The line keeps its newest cells: the first shown is cell `first`.
    const std::size_t first = std::size_t(kCells) - session->currentLine().text().size();
    ASSERT_GT(double(rows.size()) * view->rowHeight(), 2.0 * view->viewport()->height()) << "screens long";
    const auto expectRow = [&](std::size_t r) {
        const StyledText& row = rows[r];
        std::size_t i = first + r * columns;
        ASSERT_EQ(row.runs().size(), row.text().size()) << "row " << r;
        for (const StyledRun& run : row.runs()) {
            EXPECT_EQ(row.runText(run), std::string(1, char('A' + (i / 37) % 26))) << "cell " << i;
            EXPECT_EQ(run.style.foreground, SGR::toColor(SGRStyle::ColorSpec::indexed(16 + int(i % 200)), Color()))
                << "cell " << i;
            ++i;
        }
        EXPECT_EQ(i, std::min(first + (r + 1) * columns, std::size_t(kCells))) << "row " << r;
    };
    // Followed at the bottom, then scrolled up to the line's start: each
    // paint cuts the rows it shows.
    view->renderViewport();
    expectRow(rows.size() - 1);
    wheelTo(0);
    ASSERT_LT(view->scrollY(), view->rowHeight());
    EXPECT_FALSE(view->renderViewport().isNull());
    for (std::size_t r = 0; r < rows.size(); r += 5) {
        expectRow(r);
    }
    // Another change of the line lays it out again.
    feed("\x1b[0mz");
    const LiveLineLayout::LiveRows& after = view->liveLine()->rows;
    EXPECT_EQ(after[after.size() - 1].text().back(), 'z');
    expectRow(0);
}

TEST_F(LiveLineView, CursorShapesFromTheShell)
{
    makeView(QSize(300, 200));
    feed("$ ");
    const double w = view->cellWidth();
    const double h = view->rowHeight();
    struct Case {
        int style;
        double width;
        double height;
        bool blinks;
    };
    const Case cases[] = {{1, w, h, true},
                          {2, w, h, false},
                          {3, w, std::max(h * 0.15, 2.0), true},
                          {4, w, std::max(h * 0.15, 2.0), false},
                          {5, std::max(w * 0.15, 2.0), h, true},
                          {6, std::max(w * 0.15, 2.0), h, false},
                          {0, w, h, true}};
    for (const Case& c : cases) {
        feed("\x1b[" + std::to_string(c.style) + " q");
        const QRectF rect = view->cursorViewportRect();
        EXPECT_DOUBLE_EQ(rect.width(), c.width) << c.style;
        EXPECT_DOUBLE_EQ(rect.height(), c.height) << c.style;
        EXPECT_DOUBLE_EQ(rect.bottom(), *view->geometryBox()->geometry.liveTopY + h) << c.style;
        EXPECT_EQ(view->blinkingCursor().isBlinking(), c.blinks) << c.style;
    }
}

TEST_F(LiveLineView, LiveRowsJoinTheSelection)
{
    lines(2, "out");
    makeView(QSize(300, 200));
    const int n = int(std::floor((300 - 20) / view->cellWidth()));
    feed("$ " + std::string(std::size_t(n - 2), 'a') + "bbb");
    ASSERT_EQ(view->liveLine()->rows.size(), 2u);
    const double liveTop = *view->geometryBox()->geometry.liveTopY;
    const QPointF from = cellLeft(1, 0, 0);
    const QPointF to(kInset + 2.9 * view->cellWidth(), liveTop + 1.5 * view->rowHeight());
    drag(from, to);
    EXPECT_EQ(view->selectedText().toStdString(), "out1\n$ " + std::string(std::size_t(n - 2), 'a') + "\nbbb");
}

// Rows a program redraws in place (a menu under the prompt) stand where
// the live line stands and are selected like it: dragged over with the
// mouse through the window, they copy and become the primary selection.
TEST_F(LiveLineView, RowsRedrawnInPlaceJoinTheSelectionAndThePrimarySelection)
{
    lines(2, "out");
    feed(std::string("\x1b[?1004h") + "menu\r\n  one\r\n  two" + "\x1b[2A\r\x1b[K> menu\r\n\x1b[K  ONE\r\n\x1b[K  TWO\x1b[1A");
    makeView(QSize(400, 300));
    ASSERT_EQ(session->inlineRegion().inlineRegionLines().size(), 3u);
    Clipboard::setSelectionText(QStringLiteral("before"));
    const double liveTop = *view->geometryBox()->geometry.liveTopY;
    QWidget* window = view->window();
    const auto at = [&](int row, double cell) {
        return view->viewport()->mapTo(
            window, QPointF(kInset + cell * view->cellWidth(), liveTop + (row + 0.5) * view->rowHeight()).toPoint());
    };
    QTest::mousePress(window->windowHandle(), Qt::LeftButton, {}, at(0, 0.1));
    QTest::mouseMove(window->windowHandle(), at(1, 3));
    QTest::mouseMove(window->windowHandle(), at(1, 5.9));
    QTest::mouseRelease(window->windowHandle(), Qt::LeftButton, {}, at(1, 5.9));
    clock.advance(std::chrono::seconds(1));
    settle();
    EXPECT_EQ(view->selectedText().toStdString(), "> menu\n  ONE");
    EXPECT_EQ(Clipboard::selectionText(), QStringLiteral("> menu\n  ONE"));
    // From a committed line into the region.
    drag(cellLeft(1, 0, 0), QPointF(kInset + 2.9 * view->cellWidth(), liveTop + 2.5 * view->rowHeight()));
    EXPECT_EQ(view->selectedText().toStdString(), "out1\n> menu\n  ONE\n  T");
    // The highlight is painted on the region's rows.
    const QImage image = view->renderViewport().convertToFormat(QImage::Format_RGB32);
    const QColor plain = toQColor(AppTheme::terminalBackground());
    const QColor selected = image.pixelColor(QPointF(kInset + 8.5 * view->cellWidth(), liveTop + 1).toPoint());
    EXPECT_GT(std::abs(selected.red() - plain.red()) + std::abs(selected.green() - plain.green())
                  + std::abs(selected.blue() - plain.blue()),
              30);
}

// Shift+PageUp and Shift+PageDown move the scrollback a page of whole rows,
// Shift+Home and Shift+End to its top and bottom, as the user's own scroll
// (locking and unlocking); nothing reaches the shell. On the alternate
// screen the keys are the program's.
TEST_F(LiveLineView, ShiftPageKeysScrollTheScrollbackOrGoToTheProgram)
{
    std::string written;
    std::mutex lock;
    session->shell().setWriteSink([&](std::string_view bytes, bool) {
        std::lock_guard guard(lock);
        written += std::string(bytes);
    });
    const auto sent = [&] {
        session->shell().readQueue().sync([] {});
        std::lock_guard guard(lock);
        return std::exchange(written, {});
    };
    lines(200);
    feed("$ ");
    makeView(QSize(400, 300));
    // No other pane of an earlier test is the active one, to take the keys.
    TerminalFocusRouter::shared().setActivePaneID(std::nullopt);
    QWidget* keys = view->inputView();
    const double bottom = maxY();
    ASSERT_EQ(view->scrollY(), bottom);
    const double page = std::floor((view->viewport()->height() - 2 * kInset) / view->rowHeight()) * view->rowHeight();
    ASSERT_GT(page, 0);

    QTest::keyClick(keys, Qt::Key_PageUp, Qt::ShiftModifier);
    EXPECT_DOUBLE_EQ(view->scrollY(), bottom - page);
    EXPECT_TRUE(view->isScrollLocked());
    QTest::keyClick(keys, Qt::Key_PageUp, Qt::ShiftModifier);
    EXPECT_DOUBLE_EQ(view->scrollY(), bottom - 2 * page);
    QTest::keyClick(keys, Qt::Key_PageDown, Qt::ShiftModifier);
    EXPECT_DOUBLE_EQ(view->scrollY(), bottom - page);
    QTest::keyClick(keys, Qt::Key_Home, Qt::ShiftModifier);
    EXPECT_EQ(view->scrollY(), 0);
    EXPECT_EQ(topLineID(), session->outputRoad().lineIDs().front());
    // Output while scrolled back leaves the view where it is.
    lines(3, "more ");
    EXPECT_EQ(view->scrollY(), 0);
    QTest::keyClick(keys, Qt::Key_End, Qt::ShiftModifier);
    EXPECT_EQ(view->scrollY(), maxY());
    EXPECT_FALSE(view->isScrollLocked());
    EXPECT_EQ(sent(), "");
    // Without Shift the keys are the shell's.
    QTest::keyClick(keys, Qt::Key_PageUp);
    EXPECT_EQ(sent(), "\x1b[5~");
    EXPECT_EQ(view->scrollY(), maxY());

    feed("\x1b[?1049h\x1b[H\x1b[2Jfull screen");
    ASSERT_TRUE(view->composition().alternateScreen);
    const struct {
        Qt::Key key;
        const char* bytes;
    } programKeys[] = {
        {Qt::Key_PageUp, "\x1b[5;2~"},
        {Qt::Key_PageDown, "\x1b[6;2~"},
        {Qt::Key_Home, "\x1b[1;2H"},
        {Qt::Key_End, "\x1b[1;2F"},
    };
    for (const auto& k : programKeys) {
        QTest::keyClick(keys, k.key, Qt::ShiftModifier);
        EXPECT_EQ(sent(), k.bytes) << k.bytes + 1;
    }
}

} // namespace
} // namespace vantile
