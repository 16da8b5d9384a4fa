// A divider dragged in a row of eight panes: the cost of one pointer event,
// from the drag handler through the weight write to the relayout of the row
// and, in the second case, the repaint of the window.
//
//   split_drag_bench   (runs on the offscreen platform unless told otherwise)

#include "grid/DividerHandle.h"
#include "grid/ResizableSplitView.h"

#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>

#include <benchmark/benchmark.h>

namespace {

using namespace vantile;

struct Row {
    Row()
    {
        for (int i = 0; i < 8; ++i)
            ids.push_back(QUuid::createUuid());
        split = std::make_unique<ResizableSplitView>(
            SplitAxis::horizontal, [this] { return weights; }, [this](PaneWeights w) { weights = std::move(w); },
            [](const QUuid& id) {
                // A pane-like cell: a header over a body.
                auto* pane = new QWidget;
                auto* layout = new QVBoxLayout(pane);
                layout->addWidget(new QLabel(id.toString(QUuid::WithoutBraces).left(8)));
                layout->addWidget(new QLabel(QStringLiteral("body")), 1);
                return pane;
            },
            ResizableSplitView::Options{});
        split->setPaneIDs(ids);
        split->resize(1642, 700);
        split->show();
        QApplication::processEvents();
        divider = split->divider(3);
        press = divider->mapToGlobal(divider->rect().center());
        QMouseEvent down(QEvent::MouseButtonPress, divider->rect().center(), press, Qt::LeftButton, Qt::LeftButton,
                         Qt::NoModifier);
        QApplication::sendEvent(divider, &down);
    }
    ~Row()
    {
        QMouseEvent up(QEvent::MouseButtonRelease, QPointF(), press, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(divider, &up);
    }

    // One pointer event of a drag swinging 60 pt either side of the press.
    void move(int step)
    {
        const int offset = (step % 24 < 12 ? step % 12 : 12 - step % 12) * 10 - 60;
        const QPointF global = press + QPointF(offset, 0);
        QMouseEvent event(QEvent::MouseMove, divider->mapFromGlobal(global), global, Qt::NoButton, Qt::LeftButton,
                          Qt::NoModifier);
        QApplication::sendEvent(divider, &event);
    }

    std::vector<QUuid> ids;
    PaneWeights weights;
    std::unique_ptr<ResizableSplitView> split;
    DividerHandle* divider = nullptr;
    QPointF press;
};

void BM_DividerDragRelayout(benchmark::State& state)
{
    Row row;
    int step = 0;
    for (auto _ : state)
        row.move(step++);
}
BENCHMARK(BM_DividerDragRelayout);

void BM_DividerDragRelayoutAndRepaint(benchmark::State& state)
{
    Row row;
    int step = 0;
    for (auto _ : state) {
        row.move(step++);
        row.split->repaint();
    }
}
BENCHMARK(BM_DividerDragRelayoutAndRepaint);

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
