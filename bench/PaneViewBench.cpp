// Pane views in a window, offscreen, on a test clock:
//  - an animated window resize reporting a new size every 16 ms for one
//    second: the window sizes each pane's session receives during the
//    animation and once it settled, and the cost of one animation frame;
//  - the repaint of a pane's header, and of its border for one glow step,
//    beside the output view's own paint.
//
//   pane_view_bench [--panes N]   (default: 4 and 16)

#include "grid/TerminalPaneView.h"
#include "model/AppState.h"
#include "output/TerminalOutputView.h"
#include "platform/SerialQueue.h"
#include "platform/qt/Clock.h"
#include "platform/qt/DefaultsStore.h"
#include "sessions/PTYSessionManager.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QGridLayout>
#include <QTemporaryDir>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <map>

using namespace vantile;
using namespace std::chrono_literals;

namespace {

// Builds a window of pane views whose sessions spawn no shells, fills each with 400 lines of text,
// then measures resizing and repainting on it. Costs are read from a real elapsed timer, while the
// views run on a manual clock that the code advances by hand. Both measurements construct their
// own grid, so neither starts from sizes or cached rows the other left behind. Size changes are
// found by comparing per-session snapshots taken before and after a step.
struct Grid {
    explicit Grid(int count)
        : defaults(dir.path() + QStringLiteral("/defaults.json"))
    {
        AppState::Options options;
        options.warmPoolTargetSize = 0;
        state = AppState::create(defaults, options);
        state->sessionManager().setSpawnsShells(false);
        // The grid is as near square as it can be, with the row count rounded up: 16 panes give 4
        // by 4, and 5 panes give 3 columns and (5 + 2) / 3 = 2 rows.
        const int columns = int(std::ceil(std::sqrt(double(count))));
        const int rows = (count + columns - 1) / columns;
        state->layouts().selectLayout(LayoutType::custom, true);
        state->layouts().requestCustomGridSize(rows, columns);
        state->layouts().confirmPendingLayoutSwitch();
        auto* layout = new QGridLayout(&window);
        layout->setSpacing(8);
        int i = 0;
        for (const PaneInfo& pane : state->layouts().displayedPanes()) {
            auto* view = new TerminalPaneView(state, pane.id, &window);
            layout->addWidget(view, i / columns, i % columns);
            views.push_back(view);
            ++i;
        }
        state->layouts().setActivePaneID(views.front()->paneID());
        window.resize(1400, 900);
        window.show();
        QApplication::processEvents();
        clock.advance(1s);
        for (TerminalPaneView* view : views) {
            auto s = view->session();
            std::string text;
            for (int line = 0; line < 400; ++line)
                text += "drwxr-xr-x  5 user staff  160 Dec 14 10:0" + std::to_string(line % 10) + " folder-"
                    + std::to_string(line) + "\r\n";
            // Output is ingested on the session's read queue, as real reads would be. The call is
            // synchronous, so the captured text outlives its use.
            s->shell().readQueue().sync([&] { s->outputRoad().ingestOutput(text.data(), text.size()); });
        }
        clock.advance(1s);
        QApplication::processEvents();
    }
    // Runs before any member is destroyed, so the sessions are released while the window, the
    // state and the clock still exist.
    ~Grid() { state->sessionManager().releaseAll(); }

    std::map<PTYSession*, std::pair<int, int>> applied() const
    {
        std::map<PTYSession*, std::pair<int, int>> sizes;
        for (TerminalPaneView* view : views) {
            auto s = view->session();
            sizes[s.get()] = {s->lastAppliedCols(), s->lastAppliedRows()};
        }
        return sizes;
    }
    // Counts sessions, not dimensions: going from 80x24 to 79x23 adds one. Both maps must hold the
    // same sessions, since at() throws for one that is missing from b.
    static int changes(const std::map<PTYSession*, std::pair<int, int>>& a,
                       const std::map<PTYSession*, std::pair<int, int>>& b)
    {
        int n = 0;
        for (const auto& [session, size] : a)
            n += b.at(session) != size ? 1 : 0;
        return n;
    }

    // Declaration order matters. The clock is in scope before the state is created, and the folder
    // exists before the store's path is built from it. On destruction the window goes first and
    // deletes its child views, which the vector only points to, while the state is still alive.
    ManualClock clock;
    ScopedClock scope{clock};
    QTemporaryDir dir;
    DefaultsStore defaults;
    std::shared_ptr<AppState> state;
    QWidget window;
    std::vector<TerminalPaneView*> views;
};

void animatedResize(int count)
{
    Grid grid(count);
    const auto start = grid.applied();
    int during = 0;
    QElapsedTimer timer;
    timer.start();
    const int frames = 62; // one second at 16 ms
    auto previous = start;
    for (int frame = 1; frame <= frames; ++frame) {
        grid.window.resize(1400 - frame * 8, 900 - frame * 5);
        QApplication::processEvents();
        // The clock moves only after the resize events are handled, so the new size is already
        // known to the panes when these 16 ms pass.
        grid.clock.advance(16ms);
        const auto now = grid.applied();
        // Compared with the frame before, not with the start, so a pane that changes size in three
        // frames adds three.
        during += Grid::changes(previous, now);
        previous = now;
    }
    const double frameMs = double(timer.nsecsElapsed()) / 1e6 / frames;
    // Lets a full debounce interval pass without another resize. Comparing with the last frame's
    // snapshot then counts only the sizes applied after the animation.
    grid.clock.advance(TerminalSizeSync::kDebounce);
    QApplication::processEvents();
    const int settled = Grid::changes(previous, grid.applied());
    std::printf("%2d panes, animated resize 62 frames at 16 ms: %d window sizes sent during the animation, "
                "%d when settled (one per pane = %d); %.2f ms per frame (relayout of every pane)\n",
                count, during, settled, count, frameMs);
}

// Returns the mean in microseconds: 400 runs taking 2,000,000 ns in all give 5. The count must be
// above zero.
template <typename F> double timePerRun(F&& run, int runs)
{
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < runs; ++i)
        run();
    return double(timer.nsecsElapsed()) / 1e3 / runs;
}

void repaintCosts(int count)
{
    Grid grid(count);
    TerminalPaneView* pane = grid.views.front();
    TerminalOutputView* output = pane->outputView();
    const std::size_t rowsBefore = output->cachedRowCount();
    // repaint() paints before it returns, whereas update() would only queue the work and leave it
    // outside the timing.
    const double header = timePerRun([&] { pane->header()->repaint(); }, 400);
    const double glow = timePerRun(
        [&] {
            // Advancing the clock is part of the timed run, so the figure includes whatever else
            // falls due in that step.
            grid.clock.advance(TerminalPaneView::kGlowStep);
            const int band = TerminalPaneView::kRingBand;
            // Subtracting the inset rectangle leaves a ring along the edge. With a band of 4, a
            // 100x80 pane loses its inner 92x72 and 1376 pixels remain.
            pane->repaint(QRegion(pane->rect()).subtracted(QRegion(pane->rect().adjusted(band, band, -band, -band))));
        },
        400);
    int outputPaints = 0;
    struct Counter : QObject {
        int* count;
        explicit Counter(int* c)
            : count(c)
        {
        }
        bool eventFilter(QObject*, QEvent* event) override
        {
            if (event->type() == QEvent::Paint)
                ++*count;
            // Returning false passes the event on, so the viewport still paints while it is being
            // counted.
            return false;
        }
    } counter(&outputPaints);
    // Installed only after the timed loops, whose own paints would otherwise be counted.
    output->viewport()->installEventFilter(&counter);
    // The repaint a glow step asks for, alone (the clock also drives the
    // cursor blink, which repaints the output by itself).
    const int band = TerminalPaneView::kRingBand;
    pane->repaint(QRegion(pane->rect()).subtracted(QRegion(pane->rect().adjusted(band, band, -band, -band))));
    QApplication::processEvents();
    const int paintsPerGlowStep = outputPaints;
    // The count is already copied, and removing the filter keeps it out of the full repaint's
    // timing.
    output->viewport()->removeEventFilter(&counter);
    const double whole = timePerRun([&] { output->viewport()->repaint(); }, 400);
    std::printf(
        "%2d panes, one pane %dx%d: header repaint %.1f us, glow step (border band) repaint %.1f us, "
        "output view full repaint %.1f us; output paints per glow step %d; glyph rows cached before %zu, after %zu\n",
        count, pane->width(), pane->height(), header, glow, whole, paintsPerGlowStep, rowsBefore,
        output->cachedRowCount());
}

} // namespace

int main(int argc, char** argv)
{
    // Must come before QApplication is constructed, because that is when the platform plugin is
    // chosen. A value already set is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    std::vector<int> counts = {4, 16};
    // Stopping one short of the end guarantees a value after the flag. A given count replaces both
    // defaults.
    for (int i = 1; i + 1 < argc; ++i)
        if (std::string(argv[i]) == "--panes")
            counts = {std::atoi(argv[i + 1])};
    for (int count : counts) {
        animatedResize(count);
        repaintCosts(count);
    }
    return 0;
}
