// The output view's own costs: a full 120x40 viewport painted with cold and
// warm row caches (coloured lines, and lines with a pen per cell), a 200-line
// flush at the 1000-line cap (coloured lines and wide and combining text),
// and a width change over 1000 lines, some 16384 bytes long. Offscreen; needs
// an application.

#include "output/TerminalOutputView.h"
#include "platform/BackgroundQueue.h"
#include "platform/SerialQueue.h"
#include "platform/qt/Clock.h"
#include "sessions/PTYSession.h"
#include "theme/AppTheme.h"

#include <QApplication>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace vantile {
namespace {

constexpr int kCols = 120;
constexpr int kRows = 40;

// Coloured output: a new SGR run every few cells and a wide character now
// and then, `cols` cells a line.
std::string colouredLine(int n, int cols)
{
    std::string line;
    int cells = 0;
    int run = 0;
    while (cells < cols) {
        line += "\x1b[3" + std::to_string(run % 8) + (run % 3 == 0 ? ";1" : "") + "m";
        for (int i = 0; i < 4 && cells < cols; ++i) {
            if ((n + run + i) % 29 == 0 && cells + 2 <= cols) {
                line += "\xe4\xb8\xad";
                cells += 2;
            } else {
                line.push_back(char('a' + (n + run + i) % 26));
                ++cells;
            }
        }
        ++run;
    }
    return line + "\x1b[0m\r\n";
}

// Every cell its own 256-colour pen, foreground and background.
std::string denseLine(int n, int cols)
{
    std::string line;
    for (int c = 0; c < cols; ++c) {
        const int cell = n * cols + c;
        line += "\x1b[38;5;" + std::to_string(cell % 256) + ";48;5;" + std::to_string((cell / 256 * 29 + n * 7) % 256)
            + "m" + char('!' + cell % 94);
    }
    return line + "\x1b[0m\r\n";
}

// Wide and combining text as a program writing CR LF sends it through the
// terminal's LF to CR LF: ideographs, an emoji and letters with marks, from
// 4 to cols / 2 clusters a line.
std::string wideLine(int n, int cols)
{
    static const char* const clusters[] = {"\xe4\xb8\xad", "\xe6\x96\x87", "\xe5\xad\x97",      "\xf0\x9f\x98\x80",
                                           "e\xcc\x81",    "a\xcc\x88",    "o\xcc\x83\xcc\x81", "\xe6\xbc\xa2"};
    std::string line;
    const int count = 4 + n % (cols / 2 - 4);
    for (int i = 0; i < count; ++i)
        line += clusters[(n + i) % 8];
    return line + "\r\r\n";
}

class Harness {
public:
    explicit Harness(bool withView)
    {
        PTYSession::Options options;
        options.autoSpawn = false;
        session = PTYSession::create(options);
        session->outputRoad().setModelSize(kRows, kCols);
        session->outputRoad().flushNow();
        session->setDisplayed(true);
        if (withView) {
            TerminalInputView bridge;
            bridge.paneID = QUuid::createUuid();
            view = std::make_unique<TerminalOutputView>(session, bridge);
            view->setTerminalFont(QStringLiteral("SF Mono"), 12);
            view->resize(int(2 * TerminalOutputView::kContentInset + kCols * view->cellWidth() + 2),
                         int(2 * TerminalOutputView::kContentInset + kRows * view->rowHeight()));
        }
    }

    void feed(const std::string& bytes)
    {
        session->shell().readQueue().sync([&] { session->outputRoad().ingestOutput(bytes.data(), bytes.size()); });
        settle();
    }

    void settle()
    {
        for (int round = 0; round < 8; ++round) {
            QCoreApplication::sendPostedEvents();
            clock.advance(std::chrono::seconds(1));
            BackgroundQueue::waitUntilIdle();
            QCoreApplication::sendPostedEvents();
            session->shell().readQueue().sync([] {});
            QCoreApplication::sendPostedEvents();
            if (!session->outputRoad().isFlushScheduled())
                break;
        }
        session->outputRoad().reparseIfNeeded();
        QCoreApplication::sendPostedEvents();
    }

    static std::string lines(int from, int count, int cols, bool wide = false)
    {
        std::string text;
        for (int i = from; i < from + count; ++i)
            text += wide ? wideLine(i, cols) : colouredLine(i, cols);
        return text;
    }
    static std::string denseLines(int count, int cols)
    {
        std::string text;
        for (int i = 0; i < count; ++i)
            text += denseLine(i, cols);
        return text;
    }

    ManualClock clock;
    ScopedClock scope{clock};
    std::shared_ptr<PTYSession> session;
    std::unique_ptr<TerminalOutputView> view;
};

void BM_PaintFullViewport(benchmark::State& state)
{
    const bool warm = state.range(0) != 0;
    const bool dense = state.range(1) != 0;
    Harness h(true);
    h.feed(dense ? Harness::denseLines(1000, kCols) : Harness::lines(0, 1000, kCols));
    h.view->scrollToBottom();
    h.view->renderViewport();
    for (auto _ : state) {
        if (!warm) {
            state.PauseTiming();
            h.view->bumpLocalEpoch(); // every committed row rebuilt
            state.ResumeTiming();
        }
        QImage image = h.view->renderViewport();
        benchmark::DoNotOptimize(image.constBits());
    }
    state.SetLabel(std::string(warm ? "warm row cache" : "cold row cache") + (dense ? ", a pen per cell" : ""));
}
BENCHMARK(BM_PaintFullViewport)->ArgsProduct({{0, 1}, {0, 1}})->Unit(benchmark::kMillisecond);

// 200 lines flushed into a session at its cap, 200 trimmed at the top; with
// the view (its bookkeeping and one repaint) and without, so the view's
// share is the difference.
void BM_Append200AtCap(benchmark::State& state)
{
    const bool withView = state.range(0) != 0;
    const bool repaint = state.range(0) == 1;
    const bool wide = state.range(1) != 0;
    Harness h(withView);
    h.feed(Harness::lines(0, 1000, 80, wide));
    int next = 1000;
    std::string batch;
    for (auto _ : state) {
        state.PauseTiming();
        batch = Harness::lines(next, 200, 80, wide);
        next += 200;
        state.ResumeTiming();
        h.feed(batch);
        if (repaint) {
            QImage image = h.view->renderViewport();
            benchmark::DoNotOptimize(image.constBits());
        }
    }
    state.SetLabel(std::string(!withView     ? "session alone"
                                   : repaint ? "session + view + repaint"
                                             : "session + view")
                   + (wide ? ", wide text" : ", coloured"));
}
BENCHMARK(BM_Append200AtCap)->ArgsProduct({{0, 2, 1}, {0, 1}})->Unit(benchmark::kMillisecond);

// A width change over 1000 lines, every tenth 16384 bytes long (half of
// those with wide characters): every row height recomputed, nothing laid out.
void BM_WidthChange(benchmark::State& state)
{
    Harness h(true);
    std::string text;
    for (int i = 0; i < 1000; ++i) {
        if (i % 10 == 0) {
            std::string longLine;
            while (longLine.size() + 3 <= 16384)
                longLine += i % 20 == 0 ? "\xe4\xb8\xad" : "abc";
            text += longLine + "\r\n";
        } else {
            text += colouredLine(i, 80);
        }
    }
    h.feed(text);
    // Hidden widgets take their resize only when shown.
    h.view->show();
    QCoreApplication::processEvents();
    const int height = h.view->height();
    int width = h.view->width();
    for (auto _ : state) {
        width = width == 800 ? 1000 : 800;
        h.view->resize(width, height);
        benchmark::DoNotOptimize(h.view->contentHeight());
    }
}
BENCHMARK(BM_WidthChange)->Unit(benchmark::kMillisecond);

long residentKiB()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stol(line.substr(6));
    }
    return 0;
}

// The view's share of a pane's memory: 16 sessions past their cap of
// 80-column coloured lines, then a view over each, painted.
void reportViewMemory()
{
    std::vector<std::unique_ptr<Harness>> panes;
    const long start = residentKiB();
    for (int i = 0; i < 16; ++i) {
        panes.push_back(std::make_unique<Harness>(false));
        panes.back()->feed(Harness::lines(0, 1200, 80));
    }
    QImage canvas(360, 240, QImage::Format_ARGB32_Premultiplied);
    const long sessions = residentKiB();
    long firstView = 0;
    for (auto& pane : panes) {
        TerminalInputView bridge;
        bridge.paneID = QUuid::createUuid();
        pane->view = std::make_unique<TerminalOutputView>(pane->session, bridge);
        pane->view->resize(360, 240);
        QPainter painter(&canvas);
        pane->view->paintViewport(painter);
        // The first view loads the fonts and shapes the glyphs for all.
        if (!firstView)
            firstView = residentKiB();
    }
    const long views = residentKiB();
    std::printf("16 sessions at their cap: %.0f KiB each; the first view (fonts, shared glyphs): %ld KiB; "
                "each further view, painted: %.0f KiB\n",
                double(sessions - start) / 16, firstView - sessions, double(views - firstView) / 15);
}

} // namespace
} // namespace vantile

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc > 1 && std::string_view(argv[1]) == "--memory") {
        vantile::reportViewMemory();
        return 0;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
