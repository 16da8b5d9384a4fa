// The statistics card's share of the main thread.
//
//   stats_widget_bench [SAMPLES]
//
// The card shown in a window over the real sampler (published by hand), then
// for each sample: one publication that changes every figure, and every
// frame of the 0.8 s arc animation that follows, painted; then samples of an
// idle machine, whose figures move by a hair. Prints the main thread's CPU
// time per sample and the frames each sample painted.

#include "BenchSupport.h"

#include "platform/qt/Clock.h"
#include "platform/qt/SystemStats.h"
#include "widgets/StatRing.h"
#include "widgets/SystemStatsWidget.h"

#include <QApplication>
#include <QPaintEvent>

#include <cstdio>
#include <ctime>

using namespace vantile;
using namespace std::chrono_literals;

namespace {

double threadSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

// Counts the rings' paints.
class PaintCounter final : public QObject {
public:
    int paints = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

int main(int argc, char** argv)
{
    bench::ScopedUserFolders folders;
    QApplication app(argc, argv);
    const int samples = argc > 1 ? std::max(1, std::atoi(argv[1])) : 100;
    ManualClock clock;
    ScopedClock scope(clock);
    const auto stats = SharedSystemStats::create({"", std::chrono::hours(1)});
    SystemStatsWidget widget(*stats, [] {});
    widget.resize(170, widget.sizeHint().height());
    widget.show();
    PaintCounter counter;
    for (StatRingKind kind : {StatRingKind::cpu, StatRingKind::ram, StatRingKind::disk})
        widget.ring(kind)->installEventFilter(&counter);
    bench::drainMainThread();

    const SharedSystemStats::Sample figures[2] = {
        {0.12, {0.40, "6.4", "16"}, {0.50, "250", "500"}},
        {0.64, {0.71, "11.4", "16"}, {0.52, "260", "500"}},
    };
    const auto frame = Motion::kFrameInterval;
    const int framesPerSample = int((800ms + 2 * frame) / frame);
    // Main-thread seconds for `samples` samples alternating between two,
    // each followed by 0.8 s of frames; the ring paints counted afresh.
    const auto publishInTurns = [&](const SharedSystemStats::Sample (&pair)[2]) {
        counter.paints = 0;
        const double start = threadSeconds();
        for (int i = 0; i < samples; ++i) {
            stats->publish(pair[i & 1]);
            for (int f = 0; f < framesPerSample; ++f) {
                clock.advance(frame);
                QCoreApplication::processEvents();
            }
        }
        return threadSeconds() - start;
    };
    const double seconds = publishInTurns(figures);
    std::printf("samples: %d, main-thread CPU per sample (publication and 0.8 s of arc frames): %.3f ms\n", samples,
                seconds * 1000 / samples);
    std::printf("ring paints per sample: %.1f (three rings)\n", double(counter.paints) / samples);

    // An idle machine's samples: the CPU share and the memory in use move by
    // a hair, the texts change, the arcs barely move.
    const SharedSystemStats::Sample resting[2] = {
        {0.03, {0.401, "6.4", "16"}, {0.52, "260", "500"}},
        {0.04, {0.407, "6.5", "16"}, {0.52, "260", "500"}},
    };
    const double restSeconds = publishInTurns(resting);
    std::printf("at rest: main-thread CPU per sample: %.3f ms, ring paints per sample: %.1f\n",
                restSeconds * 1000 / samples, double(counter.paints) / samples);
    return 0;
}
