// Figures of the right sidebar's data.
//
//   widget_data_bench   the statistics sampler's work per tick (on its worker
//                       thread in the program), one publication on the main
//                       thread, and the main-thread cost of one calendar save
//                       with a year of events (encoded and handed to the
//                       settings file, whose write follows in a later turn)

#include "BenchSupport.h"

#include "model/AppState.h"
#include "platform/qt/SystemStats.h"
#include "platform/qt/Clock.h"
#include "platform/qt/DefaultsStore.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

using namespace vantile;
using namespace std::chrono_literals;

namespace {

void BM_SamplerTick(benchmark::State& state)
{
    RealSystemStats stats;
    stats.cpuUsage();
    for (auto _ : state) {
        benchmark::DoNotOptimize(stats.cpuUsage());
        benchmark::DoNotOptimize(stats.ramUsage());
        benchmark::DoNotOptimize(stats.diskUsage());
    }
}
BENCHMARK(BM_SamplerTick);

// Every field changes at every publication: the most a tick can cost.
void BM_Publication(benchmark::State& state)
{
    const auto stats = SharedSystemStats::create({"", std::chrono::hours(1)});
    int observed = 0;
    QObject::connect(stats.get(), &SharedSystemStats::ramUsedGBChanged, [&] { ++observed; });
    const SharedSystemStats::Sample samples[2] = {
        {0.12, {0.4, "6.4", "16"}, {0.5, "250", "500"}},
        {0.34, {0.41, "6.5", "17"}, {0.51, "251", "501"}},
    };
    std::size_t i = 0;
    for (auto _ : state)
        stats->publish(samples[i++ & 1]);
    benchmark::DoNotOptimize(observed);
}
BENCHMARK(BM_Publication);

void BM_CalendarSaveOfAYear(benchmark::State& state)
{
    QTemporaryDir folder;
    DefaultsStore defaults(folder.path() + "/defaults.json");
    ManualClock clock;
    ScopedClock scope(clock);
    AppState::Options options;
    options.warmPoolTargetSize = 0;
    const auto store = AppState::create(defaults, options);
    const QDate today = QDate::currentDate();
    CalendarEvents events;
    for (int i = 0; i < 2000; ++i)
        events[calendarDateKey(today.addDays(-(i % 365)))].push_back(
            {QUuid::createUuid(), "Meeting about item " + std::to_string(i), kAllEventColors[std::size_t(i) % 7]});
    store->widgetData().setCalendarEvents(events);
    clock.advance(1s);
    for (auto _ : state) {
        // An equal value: no announcement, only the save it schedules.
        state.PauseTiming();
        store->widgetData().setCalendarEvents(events);
        state.ResumeTiming();
        clock.advance(1s);
    }
    state.counters["events"] = 2000;
}
BENCHMARK(BM_CalendarSaveOfAYear)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    bench::ScopedUserFolders folders;
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
