// Figures of the session snapshot: the quit's save and the launch's restore.
//
//   snapshot_bench   a typical snapshot (16 panes of 100 lines of 120 bytes):
//                    median and worst of 20 saves and 20 launches; the bound
//                    case (64 panes of 100 lines of 16384 bytes, about 105 MB):
//                    one save and one launch, each with the peak memory it
//                    added above what the process held before it. The launch
//                    runs in a child process of its own, so the memory of the
//                    sessions that were saved does not hide its peak.
//
// A launch is the whole store start-up, of which reading the file is nearly
// all. Sessions hold their lines without shells.

#include "BenchSupport.h"

#include "model/AppState.h"
#include "platform/qt/Clock.h"
#include "platform/qt/DefaultsStore.h"
#include "sessions/PTYSessionManager.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

using namespace vantile;
using Clock_ = std::chrono::steady_clock;

namespace {

// Peak resident memory since the last reset (VmHWM).
std::size_t peakBytes()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    // The line reads like "VmHWM:   2048 kB": substr drops the six characters of the label, stoull
    // skips the blanks and stops at the unit, and 2048 x 1024 gives 2097152 bytes. Without such a
    // line the result is 0.
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stoull(line.substr(6)) * 1024;
    return 0;
}

// Writing 5 to clear_refs sets the kernel's peak back to the current resident size. The trim comes
// first, so heap memory already freed does not lift that starting point.
void resetPeak()
{
    malloc_trim(0);
    std::ofstream("/proc/self/clear_refs") << "5";
}

double mb(std::size_t bytes)
{
    return double(bytes) / 1e6;
}

double ms(Clock_::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

// A store showing a custom grid whose every pane's session holds `lines`
// lines of `bytes` bytes (coloured, as shell output is).
std::shared_ptr<AppState> filledStore(DefaultsStore& defaults, int rows, int columns, int lines, std::size_t bytes)
{
    AppState::Options options;
    options.warmPoolTargetSize = 0;
    auto store = AppState::create(defaults, options);
    store->layouts().selectLayout(LayoutType::custom, true);
    store->layouts().requestCustomGridSize(rows, columns);
    PTYSessionManager& manager = store->sessionManager();
    // Set before the session calls below, so that no pane starts a shell.
    manager.setSpawnsShells(false);
    std::map<QUuid, SessionRestoreData> content;
    for (const PaneInfo& pane : store->layouts().paneList()) {
        SessionRestoreData data;
        for (int i = 0; i < lines; ++i) {
            std::string line = "\x1b[32m" + std::to_string(i) + " ";
            // Leaves room for the four-byte colour reset: with bytes at 120 the line is filled to
            // 116 and ends at exactly 120. bytes must cover the coloured number plus 4, or resize
            // would cut into the number; below 4 the subtraction would wrap.
            line.resize(bytes - 4, char('a' + i % 26));
            data.rawLines.push_back(line + "\x1b[0m");
        }
        data.currentWorkingDirectory = "/home/user/project";
        content.emplace(pane.id, std::move(data));
    }
    // The content has to be pending before the sessions are asked for, since each one finds its
    // lines under its pane's id.
    manager.setPendingRestoreData(std::move(content));
    for (const PaneInfo& pane : store->layouts().paneList())
        manager.session(pane.id, std::nullopt);
    return store;
}

struct Stats {
    double median;
    double worst;
};

// Sorts its own copy. With 20 samples the median is the one at index 10, the upper of the two
// middle values and not their mean. samples must not be empty.
Stats stats(std::vector<double> samples)
{
    std::sort(samples.begin(), samples.end());
    return {samples[samples.size() / 2], samples.back()};
}

QString snapshotPath()
{
    return *SnapshotStore::sessionRestorePath();
}

// Three loops in a fixed order: full saves, then collecting and encoding without a disk, then
// launches. The launches need the file that the saves left behind.
void typicalCase(DefaultsStore& defaults)
{
    std::vector<double> saves;
    std::vector<double> launches;
    auto store = filledStore(defaults, 4, 4, 100, 120);
    for (int round = 0; round < 20; ++round) {
        store->quitCancelled();
        const auto start = Clock_::now();
        store->saveSessionState();
        saves.push_back(ms(Clock_::now() - start));
    }
    std::vector<double> encodes;
    for (int round = 0; round < 20; ++round) {
        const auto start = Clock_::now();
        std::size_t bytes = 0;
        // The sink only adds up sizes and accepts every piece, so this loop times the encoding
        // with no file behind it.
        JsonStream::Writer writer([&bytes](std::string_view piece) {
            bytes += piece.size();
            return true;
        });
        store->snapshot().collectSessionState()->encode(writer);
        writer.finish();
        encodes.push_back(ms(Clock_::now() - start));
    }
    const qint64 size = QFileInfo(snapshotPath()).size();
    QFile file(snapshotPath());
    file.open(QIODevice::ReadOnly);
    // The bytes are kept in memory and written back before each launch, so every round starts from
    // the same file whatever the previous launch did to it.
    const QByteArray saved = file.readAll();
    file.close();
    for (int round = 0; round < 20; ++round) {
        QFile out(snapshotPath());
        out.open(QIODevice::WriteOnly);
        out.write(saved);
        out.close();
        AppState::Options options;
        options.warmPoolTargetSize = 0;
        const auto start = Clock_::now();
        auto launched = AppState::create(defaults, options);
        launches.push_back(ms(Clock_::now() - start));
        // 4 x 4 panes were saved, so 16 entries must be waiting. A mismatch is printed, but its
        // time stays among the samples.
        if (launched->sessionManager().pendingRestoreData().size() != 16)
            std::printf("restore failed\n");
    }
    const Stats save = stats(saves);
    const Stats launch = stats(launches);
    std::printf("typical: 16 panes x 100 lines x 120 bytes, file %.2f MB\n", mb(std::size_t(size)));
    std::printf("  save   (quit flush, defaults, snapshot)  median %.2f ms, worst %.2f ms\n", save.median, save.worst);
    const Stats encode = stats(encodes);
    std::printf("    of which collecting and encoding       median %.2f ms, worst %.2f ms (the rest is the disk)\n",
                encode.median, encode.worst);
    std::printf("  launch (whole start-up with the restore) median %.2f ms, worst %.2f ms\n", launch.median,
                launch.worst);
}

void boundSave(DefaultsStore& defaults)
{
    auto store = filledStore(defaults, 8, 8, 100, 16384);
    resetPeak();
    const std::size_t before = bench::residentBytes();
    const auto start = Clock_::now();
    store->saveSessionState();
    const double took = ms(Clock_::now() - start);
    // Read before the encoding run below, which could raise the peak with memory the save did not
    // use.
    const std::size_t peak = peakBytes();
    const auto size = std::size_t(QFileInfo(snapshotPath()).size());
    const auto encodeStart = Clock_::now();
    JsonStream::Writer writer([](std::string_view) { return true; });
    store->snapshot().collectSessionState()->encode(writer);
    writer.finish();
    const double encoded = ms(Clock_::now() - encodeStart);
    std::printf("bound: 64 panes x 100 lines x 16384 bytes, file %.1f MB\n", mb(size));
    // min keeps the unsigned difference from wrapping: a peak below the earlier size counts as 0
    // added. With a 105 MB file, 21 MB added prints as 0.20 x.
    std::printf("  save   %.0f ms, peak added %.1f MB (%.2f x the file; the sessions held %.1f MB before)\n", took,
                mb(peak - std::min(peak, before)), double(peak - std::min(peak, before)) / double(size), mb(before));
    std::printf("    of which collecting and encoding %.0f ms (the rest is the disk)\n", encoded);
}

// In the child: one launch over the file the parent left.
int boundLaunch()
{
    const QString cacheFile = snapshotPath();
    const auto size = std::size_t(QFileInfo(cacheFile).size());
    DefaultsStore defaults(qEnvironmentVariable("XDG_CONFIG_HOME") + "/defaults.json");
    // The defaults store already exists at this point, so the peak and its baseline cover the
    // launch alone.
    resetPeak();
    const std::size_t before = bench::residentBytes();
    AppState::Options options;
    options.warmPoolTargetSize = 0;
    const auto start = Clock_::now();
    auto store = AppState::create(defaults, options);
    const double took = ms(Clock_::now() - start);
    const std::size_t peak = peakBytes();
    const std::size_t held = bench::residentBytes();
    std::size_t lines = 0;
    // A full restore of the bound case counts 64 x 100 = 6400 lines.
    for (const auto& [id, data] : store->sessionManager().pendingRestoreData())
        lines += data.rawLines.size();
    std::printf("  launch %.0f ms, peak added %.1f MB (%.2f x the file), %.1f MB held after, %zu lines restored\n",
                took, mb(peak - std::min(peak, before)), double(peak - std::min(peak, before)) / double(size),
                mb(held - std::min(held, before)), lines);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    bench::ScopedUserFolders folders;
    const bool child = argc > 1 && std::string(argv[1]) == "--launch";
    // Has to come after folders is set up and before the first call that asks for the snapshot's
    // path, so that the child looks where the parent saved.
    if (child)
        qputenv("XDG_CACHE_HOME", argv[2]);
    QCoreApplication app(argc, argv);
    ManualClock clock;
    ScopedClock scope(clock);
    if (child)
        return boundLaunch();

    {
        DefaultsStore defaults(folders.path() + "/typical.json");
        typicalCase(defaults);
    }
    {
        // Runs second because both cases save to the same path: the child must find the bound
        // snapshot there.
        DefaultsStore defaults(folders.path() + "/bound.json");
        boundSave(defaults);
    }
    // The child prints to the same output. Text still buffered here would appear after the child's
    // lines when the output goes to a file or a pipe.
    std::fflush(stdout);
    QProcess launch;
    launch.setProcessChannelMode(QProcess::ForwardedChannels);
    launch.start(QCoreApplication::applicationFilePath(), {"--launch", QFileInfo(snapshotPath()).path()});
    launch.waitForFinished(-1);
    return launch.exitCode();
}
