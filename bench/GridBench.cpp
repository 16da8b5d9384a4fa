// The pane grid with real output views over sessions that start no shell:
//   1. a divider dragged in a row of eight panes: relayout (the output views'
//      height recompute included) and the repaint, per pointer event;
//   2. switching "Grid 4" to Custom 3 by 3 and back: time to the first frame
//      of the new arrangement;
//   3. opening Custom 8 by 8: time to the first frame, pane views made and
//      sessions obtained.
//
//   grid_bench   (runs on the offscreen platform unless told otherwise)

#include "grid/DividerHandle.h"
#include "grid/ResizableSplitView.h"
#include "grid/TerminalGridView.h"
#include "model/AppState.h"
#include "output/TerminalOutputView.h"
#include "platform/qt/DefaultsStore.h"
#include "sessions/PTYSession.h"
#include "sessions/PTYSessionManager.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace vantile;

namespace {

// Drives a pane grid through model changes and synthetic mouse events and prints how long they
// take. Each scenario owns a fresh Bench, which bundles a temporary settings file, a store and a
// grid whose factory makes one output view per requested pane. The starting layout is chosen
// before makeGrid, so the first build stays outside the timing. Later changes are timed up to a
// synchronous repaint.
struct Bench {
    Bench()
    {
        AppState::Options options;
        // Spawning can be turned off only on the store that create returns, so the pool is already
        // set to zero for create itself.
        options.warmPoolTargetSize = 0;
        state = AppState::create(defaults, options);
        state->sessionManager().setSpawnsShells(false);
    }
    void makeGrid(QSize size)
    {
        // The factory captures this, so a Bench must stay where it was constructed for as long as
        // its grid lives.
        grid = std::make_unique<TerminalGridView>(state, [this](const QUuid& id, QWidget* parent) -> QWidget* {
            ++made;
            TerminalInputView bridge;
            bridge.paneID = id;
            auto* view = new TerminalOutputView(state->sessionManager().session(id, std::nullopt), bridge, parent);
            view->setTerminalSize(80, 24);
            return view;
        });
        grid->resize(size);
        grid->show();
        settle();
    }
    // Events are processed on both sides of the rebuild: first those the model change queued, then
    // those the rebuild queued.
    void settle()
    {
        QApplication::processEvents();
        grid->rebuildNow();
        QApplication::processEvents();
    }
    // From the model change to the first painted frame of the grid.
    double firstFrameMs(const std::function<void()>& change)
    {
        QElapsedTimer timer;
        timer.start();
        change();
        settle();
        // Unlike update, repaint paints before it returns, so the clock is read after the frame is
        // drawn.
        grid->repaint();
        return double(timer.nsecsElapsed()) / 1e6;
    }
    // Looks sessions up with registeredSession, not with the session call the factory uses, and
    // counts a pane that has none as 0.
    std::size_t sessions() const
    {
        std::size_t count = 0;
        for (const PaneInfo& pane : state->layouts().paneList())
            count += state->sessionManager().registeredSession(pane.id) ? 1 : 0;
        return count;
    }

    // The member order matters: the folder must exist before defaults takes its path, and the
    // grid, declared after the state, is destroyed before that pointer is released.
    QTemporaryDir dir;
    DefaultsStore defaults{dir.path() + QStringLiteral("/defaults.json")};
    std::shared_ptr<AppState> state;
    std::unique_ptr<TerminalGridView> grid;
    // Counts factory calls over the whole life of the Bench; a scenario subtracts an earlier
    // reading to get its own share.
    int made = 0;
};

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

void dividerDrag()
{
    Bench bench;
    bench.state->layouts().requestCustomGridSize(1, 8);
    bench.state->layouts().selectLayout(LayoutType::custom, false);
    bench.makeGrid({1920, 700});
    ResizableSplitView* row = nullptr;
    // If several splits are horizontal, the last one found is kept.
    for (auto* split : bench.grid->findChildren<ResizableSplitView*>())
        if (split->axis() == SplitAxis::horizontal)
            row = split;
    DividerHandle* divider = row->divider(3);
    const QPointF press = divider->mapToGlobal(QPointF(divider->rect().center()));
    QMouseEvent down(QEvent::MouseButtonPress, divider->rect().center(), press, Qt::LeftButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(divider, &down);
    std::vector<double> relayout;
    std::vector<double> withPaint;
    for (int step = 0; step < 400; ++step) {
        // Swings between -60 and +60 pixels in steps of 10: step 0 gives -60, step 11 gives 50,
        // step 12 gives 60, step 23 gives -50. Consecutive events thus never repeat a position,
        // and each one asks for a real move.
        const int offset = (step % 24 < 12 ? step % 12 : 12 - step % 12) * 10 - 60;
        const QPointF global = press + QPointF(offset, 0);
        // The divider moves with the drag, so the local position is worked out anew from the
        // global one for each event.
        QMouseEvent move(QEvent::MouseMove, divider->mapFromGlobal(global), global, Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QElapsedTimer timer;
        timer.start();
        QApplication::sendEvent(divider, &move);
        // Delivers the events the move posted, such as layout requests, so that their work falls
        // within the relayout time.
        QApplication::sendPostedEvents();
        const double moved = double(timer.nsecsElapsed()) / 1e6;
        bench.grid->repaint();
        // Runs on the same timer, so it includes the relayout. Odd steps record the relayout alone
        // and even steps the sum, 200 samples each.
        const double painted = double(timer.nsecsElapsed()) / 1e6;
        (step % 2 ? relayout : withPaint).push_back(step % 2 ? moved : painted);
    }
    QMouseEvent up(QEvent::MouseButtonRelease, QPointF(), press, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(divider, &up);
    std::printf("divider drag, row of 8 output views (1920x700): relayout %.3f ms, relayout + repaint %.3f ms "
                "per pointer event (median)\n",
                median(relayout), median(withPaint));
}

void layoutSwitch()
{
    Bench bench;
    bench.state->layouts().requestCustomGridSize(3, 3);
    bench.state->layouts().selectLayout(LayoutType::grid4, false);
    bench.makeGrid({1100, 720});
    std::vector<double> toCustom;
    std::vector<double> toGrid4;
    // Each round ends on Grid 4 again, so every switch to Custom starts from the same layout.
    for (int i = 0; i < 10; ++i) {
        toCustom.push_back(bench.firstFrameMs([&] { bench.state->layouts().selectLayout(LayoutType::custom, false); }));
        toGrid4.push_back(bench.firstFrameMs([&] { bench.state->layouts().selectLayout(LayoutType::grid4, false); }));
    }
    std::printf("switch Grid 4 -> Custom 3x3: %.2f ms to first frame (median of 10); Custom 3x3 -> Grid 4: %.2f ms\n",
                median(toCustom), median(toGrid4));
}

void open8x8()
{
    Bench bench;
    bench.state->layouts().requestCustomGridSize(8, 8);
    bench.state->layouts().selectLayout(LayoutType::grid4, false);
    bench.makeGrid({1100, 720});
    const int before = bench.made;
    // Taken once on a fresh Bench, since a second opening would find sessions registered by the
    // first. The views made for Grid 4 are subtracted, while the session count includes that
    // layout's sessions.
    const double ms = bench.firstFrameMs([&] { bench.state->layouts().selectLayout(LayoutType::custom, false); });
    std::printf("open Custom 8x8 (1100x720): %.2f ms to first frame; %d of %zu pane views made, %zu sessions "
                "obtained\n",
                ms, bench.made - before, bench.state->layouts().paneList().size(), bench.sessions());
}

} // namespace

int main(int argc, char** argv)
{
    // Must come before QApplication, which picks its platform plugin when constructed; a value
    // already in the environment wins.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    dividerDrag();
    layoutSwitch();
    open8x8();
    return 0;
}
