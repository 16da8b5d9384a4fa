// The application-wide event filter lies on the path of every mouse event of
// every window: its cost per event with 64 panes, each with its input view's
// handlers registered, and its cost for the events it does not look at.
//
//   event_monitor_bench   (runs on the offscreen platform unless told otherwise)

#include "StandInOutputView.h"
#include "input/TerminalInputWidget.h"
#include "platform/qt/EventMonitors.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWidget>
#include <QWindow>
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

using namespace vantile;

namespace {

constexpr int kSide = 8; // 8 × 8 = 64 panes
constexpr int kPaneWidth = 160;
constexpr int kPaneHeight = 100;

struct PaneWindow {
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
    std::vector<StandInOutputView*> panes;

    PaneWindow()
    {
        window->resize(kSide * kPaneWidth, kSide * kPaneHeight + 40);
        for (int row = 0; row < kSide; ++row) {
            for (int col = 0; col < kSide; ++col) {
                auto* pane = new StandInOutputView(QUuid::createUuid(), nullptr, window.get());
                pane->setGeometry(col * kPaneWidth, row * kPaneHeight, kPaneWidth, kPaneHeight);
                panes.push_back(pane);
            }
        }
        window->show();
        window->activateWindow();
        for (int i = 0; i < 50 && !window->isActiveWindow(); ++i)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    QWindow* handle() const { return window->windowHandle(); }
};

PaneWindow& paneWindow()
{
    static PaneWindow shared;
    return shared;
}

QMouseEvent mouseEvent(QEvent::Type type, QPointF position, Qt::MouseButton button, Qt::MouseButtons buttons)
{
    return QMouseEvent(type, position, position, position, button, buttons, Qt::NoModifier);
}

// A move without a button over the last pane: every pane's drag handler
// passes at once, every hover handler tests whether the pointer is over it.
void BM_FilterHoverMove(benchmark::State& state)
{
    PaneWindow& panes = paneWindow();
    QObject* filter = EventMonitors::filterObject();
    QMouseEvent move = mouseEvent(QEvent::MouseMove, QPointF(kSide * kPaneWidth - 20, kSide * kPaneHeight - 20),
                                  Qt::NoButton, Qt::NoButton);
    state.counters["handlers"] = double(EventMonitors::handlerCount(EventMonitors::Kind::MouseMove));
    state.counters["active"] = panes.handle()->isActive() ? 1 : 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(filter->eventFilter(panes.handle(), &move));
}
BENCHMARK(BM_FilterHoverMove);

// A drag with the left button held, as during a native selection.
void BM_FilterDragMove(benchmark::State& state)
{
    PaneWindow& panes = paneWindow();
    QObject* filter = EventMonitors::filterObject();
    QMouseEvent move = mouseEvent(QEvent::MouseMove, QPointF(300, 200), Qt::NoButton, Qt::LeftButton);
    for (auto _ : state)
        benchmark::DoNotOptimize(filter->eventFilter(panes.handle(), &move));
}
BENCHMARK(BM_FilterDragMove);

// A press and its release outside every pane: every pane marks and ends a
// selection.
void BM_FilterPressAndReleaseOutsidePanes(benchmark::State& state)
{
    PaneWindow& panes = paneWindow();
    QObject* filter = EventMonitors::filterObject();
    const QPointF outside(10, kSide * kPaneHeight + 20);
    QMouseEvent press = mouseEvent(QEvent::MouseButtonPress, outside, Qt::LeftButton, Qt::LeftButton);
    QMouseEvent release = mouseEvent(QEvent::MouseButtonRelease, outside, Qt::LeftButton, Qt::NoButton);
    for (auto _ : state) {
        benchmark::DoNotOptimize(filter->eventFilter(panes.handle(), &press));
        benchmark::DoNotOptimize(filter->eventFilter(panes.handle(), &release));
    }
}
BENCHMARK(BM_FilterPressAndReleaseOutsidePanes);

// Events of other kinds: one type test.
void BM_FilterOtherEvent(benchmark::State& state)
{
    PaneWindow& panes = paneWindow();
    QObject* filter = EventMonitors::filterObject();
    QKeyEvent key(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
    QEvent paint(QEvent::UpdateRequest);
    for (auto _ : state) {
        benchmark::DoNotOptimize(filter->eventFilter(panes.handle(), &key));
        benchmark::DoNotOptimize(filter->eventFilter(panes.window.get(), &paint));
    }
}
BENCHMARK(BM_FilterOtherEvent);

// A mouse event sent to a widget rather than a window: type test and
// receiver test.
void BM_FilterMoveToAWidget(benchmark::State& state)
{
    PaneWindow& panes = paneWindow();
    QObject* filter = EventMonitors::filterObject();
    QMouseEvent move = mouseEvent(QEvent::MouseMove, QPointF(5, 5), Qt::NoButton, Qt::NoButton);
    for (auto _ : state)
        benchmark::DoNotOptimize(filter->eventFilter(panes.panes.front(), &move));
}
BENCHMARK(BM_FilterMoveToAWidget);

// For scale: the whole delivery of a hover move to the window, filter and
// Qt's own dispatch to the widget under the pointer.
void BM_WindowHoverMoveDelivery(benchmark::State& state)
{
    PaneWindow& panes = paneWindow();
    QMouseEvent move = mouseEvent(QEvent::MouseMove, QPointF(kSide * kPaneWidth - 20, kSide * kPaneHeight - 20),
                                  Qt::NoButton, Qt::NoButton);
    for (auto _ : state)
        QCoreApplication::sendEvent(panes.handle(), &move);
}
BENCHMARK(BM_WindowHoverMoveDelivery);

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
