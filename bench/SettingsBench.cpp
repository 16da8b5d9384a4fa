// Figures of the factory reset and the settings backup.
//
//   settings_bench   the main-thread time of a factory reset with a year of
//                    calendar events stored (about sixty keys change), alone
//                    and with the one defaults-file write it costs; the
//                    export and the import of a backup holding that year

#include "BenchSupport.h"

#include "model/AppState.h"
#include "platform/qt/Clock.h"
#include "platform/qt/DefaultsStore.h"
#include "platform/qt/FilePanelPresenter.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

using namespace vantile;
using namespace std::chrono_literals;

namespace {

// 2000 events over the last 365 days, today included: 2000 is 5 x 365 + 175, so the newest 175
// days hold six events each and the others five.
CalendarEvents aYearOfEvents()
{
    const QDate today = QDate::currentDate();
    CalendarEvents events;
    for (int i = 0; i < 2000; ++i)
        events[calendarDateKey(today.addDays(-(i % 365)))].push_back(
            {QUuid::createUuid(), "Meeting about item " + std::to_string(i), kAllEventColors[std::size_t(i) % 7]});
    return events;
}

// Members are built in this order and destroyed in reverse: defaults needs the folder's path, and
// store, filled in the constructor body, lets go before the clock and the defaults it was created
// with.
struct Fixture {
    QTemporaryDir folder;
    DefaultsStore defaults{folder.path() + "/defaults.json"};
    ManualClock clock;
    ScopedClock scope{clock};
    std::shared_ptr<AppState> store;
    CalendarEvents events = aYearOfEvents();

    Fixture()
    {
        AppState::Options options;
        options.warmPoolTargetSize = 0;
        store = AppState::create(defaults, options);
    }

    // Settings far from the factory ones, every save landed on disk.
    void customise()
    {
        store->widgetData().setCalendarEvents(events);
        store->appearance().setAccentPreset(ThemePreset::indigo);
        store->appearance().applyRingColorPreset(RingColorPreset::pastel);
        store->terminalSettings().setTerminalFontName("DejaVu Sans Mono");
        store->terminalSizes().setTerminalDimensions(120, 30, store->layouts().currentLayout());
        store->widgetData().setNoteContent("a note of some length\n" + std::string(2000, 'x'));
        store->widgetData().setShowNotes(false);
        // Manual time moves on without waiting. The flush comes second, so it also writes what
        // those two seconds set off.
        clock.advance(2s);
        defaults.flush();
    }
};

// After a reset nothing is left to reset, so each iteration customises the store again with the
// timing paused. Argument 0 times the reset alone, argument 1 adds the flush.
void BM_FactoryReset(benchmark::State& state)
{
    Fixture f;
    const bool withWrite = state.range(0) != 0;
    int writes = 0;
    for (auto _ : state) {
        state.PauseTiming();
        f.customise();
        // Read after customise, whose own writes would otherwise count towards the reset.
        const int before = f.defaults.writeCount();
        state.ResumeTiming();
        f.store->settingsBackup().resetAllSettings();
        if (withWrite)
            f.defaults.flush();
        state.PauseTiming();
        writes = f.defaults.writeCount() - before;
        // With argument 0 a write may still be pending here; it is done untimed, after the count
        // was taken.
        f.defaults.flush();
        state.ResumeTiming();
    }
    state.counters["writes"] = writes;
    state.SetLabel(withWrite ? "with its defaults write" : "store and setters only");
}
BENCHMARK(BM_FactoryReset)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_ExportBackup(benchmark::State& state)
{
    Fixture f;
    f.customise();
    ScriptedFilePanelPresenter panels;
    ScopedFilePanelPresenter scope(panels);
    const QString path = f.folder.path() + "/backup.json";
    for (auto _ : state) {
        // The scripted presenter stands in for a user choosing a file, so each export gets its own
        // answer. The path repeats, so later rounds export to a file that already exists.
        panels.queueAnswer(path);
        benchmark::DoNotOptimize(f.store->settingsBackup().exportSettingsData());
    }
}
BENCHMARK(BM_ExportBackup)->Unit(benchmark::kMillisecond);

void BM_ImportBackup(benchmark::State& state)
{
    Fixture f;
    f.customise();
    ScriptedFilePanelPresenter panels;
    ScopedFilePanelPresenter scope(panels);
    const QString path = f.folder.path() + "/backup.json";
    panels.queueAnswer(path);
    // Makes the file the loop reads. It comes from this same store, so the import brings in values
    // the store already holds.
    f.store->settingsBackup().exportSettingsData();
    for (auto _ : state) {
        panels.queueAnswer(path);
        benchmark::DoNotOptimize(f.store->settingsBackup().importSettingsData());
        state.PauseTiming();
        // Lets the import's saves land untimed, so they do not run into the next iteration.
        f.clock.advance(2s);
        f.defaults.flush();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ImportBackup)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // Declared first, so it is in place before the application object and the fixtures, and goes
    // away last.
    bench::ScopedUserFolders folders;
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
