// The recent-commands card built again after a change of the list: 50 records
// stored (the store's cap), ten of them listed. One iteration is the store's
// change announced and the card's new list laid out; the second case also
// paints the card.
//
//   recent_commands_bench   (runs on the offscreen platform unless told otherwise)

#include "model/WidgetDataStore.h"
#include "platform/qt/DefaultsStore.h"
#include "widgets/RecentCommandsWidget.h"

#include <QApplication>
#include <QLayout>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

using namespace vantile;

struct Card {
    Card()
        : defaults(folder.path() + "/defaults.json")
        , store(defaults)
    {
        std::vector<CommandRecord> records;
        const auto now = std::chrono::system_clock::now();
        for (int i = 0; i < 50; ++i)
            records.push_back(CommandRecord{QUuid::createUuid(),
                                            "git commit -m 'change number " + std::to_string(i) + "'", "Git",
                                            now - std::chrono::seconds(i * 37), "Terminal " + std::to_string(i % 4)});
        store.setRecentCommands(records);
        card = std::make_unique<RecentCommandsWidget>(
            store, [] {}, 10, 5);
        card->resize(178, 320);
        card->show();
        QApplication::processEvents();
    }

    // The same 50 records, reordered, announced as the store announces any change.
    void change()
    {
        auto records = store.recentCommands();
        std::rotate(records.begin(), records.begin() + 1, records.end());
        store.setRecentCommands(std::move(records));
        // The rest of the event loop's turn, as in the program: the layout
        // requests, then the old list's deletion.
        QCoreApplication::sendPostedEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    QTemporaryDir folder;
    DefaultsStore defaults;
    WidgetDataStore store;
    std::unique_ptr<RecentCommandsWidget> card;
};

void BM_RecentCommandsRebuild(benchmark::State& state)
{
    Card card;
    for (auto _ : state) {
        card.change();
        card.card->layout()->activate();
    }
}
BENCHMARK(BM_RecentCommandsRebuild)->Unit(benchmark::kMicrosecond);

void BM_RecentCommandsRebuildAndPaint(benchmark::State& state)
{
    Card card;
    for (auto _ : state) {
        card.change();
        card.card->repaint();
    }
}
BENCHMARK(BM_RecentCommandsRebuildAndPaint)->Unit(benchmark::kMicrosecond);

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
