/*
 * Feeds made-up system data into the statistics code and checks the numbers and labels that come
 * out. The earlier tests call the static parsers and calculators directly, or point
 * RealSystemStats at a FixtureRoot, a folder that stands in for the root of the file system, and
 * rewrite its files between calls. The last three go through SharedSystemStats, which samples
 * repeatedly, rounds the figures and emits change signals. CPU share is a difference between two
 * samples, so counters must be in place before the first sample and changed after it.
 */
#include "platform/qt/SystemStats.h"

#include "common/SystemStatsFixture.h"
#include "common/TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

#include <sys/statvfs.h>

#include <clocale>
#include <cmath>
#include <cstdio>
#include <optional>

using namespace vantile;
using namespace std::chrono_literals;
using vantile::test::FixtureRoot;

namespace {

// Sizes labelled GB are counted in units of 1024 cubed, so 16 GiB reads "16".
constexpr double kGiB = 1024.0 * 1024.0 * 1024.0;

TEST(SystemStatsTest, ProcStatLinesAreRead)
{
    const auto ticks = RealSystemStats::parseProcStat("cpu  10 20 30 400 50 6 7 8 90 100\ncpu0 1 1 1 1\n");
    ASSERT_TRUE(ticks);
    EXPECT_EQ(ticks->busy, 10u + 20 + 30 + 6 + 7 + 8); // guest time is within user already
    // The fifth field, time spent waiting for I/O, counts as idle: 400 + 50 = 450.
    EXPECT_EQ(ticks->idle, 400u + 50);
    const auto old = RealSystemStats::parseProcStat("cpu 1 2 3 4\n"); // a kernel of four fields
    ASSERT_TRUE(old);
    EXPECT_EQ(old->busy, 6u);
    EXPECT_EQ(old->idle, 4u);
    // 64-bit counters.
    EXPECT_EQ(RealSystemStats::parseProcStat("cpu 5000000000 0 0 1")->busy, 5000000000u);
    // Refused are lines with fewer than four numbers, a single core's line, a field that is not a
    // number and a line with another label.
    for (const char* bad : {"", "cpu", "cpu 1 2 3", "cpu0 1 2 3 4", "cpu 1 x 3 4", "intr 1 2 3 4"})
        EXPECT_FALSE(RealSystemStats::parseProcStat(bad)) << bad;
}

TEST(SystemStatsTest, CpuShareOverEachInterval)
{
    FixtureRoot root;
    RealSystemStats stats(root.path());
    struct Step {
        const char* what;
        // Running totals, not amounts per interval. No value removes the file, to act out a failed
        // read.
        std::optional<std::pair<std::uint64_t, std::uint64_t>> counters; // busy, idle; none: no file
        double share;
    };
    // The share is the busy increase over the increase of both counters. From 1400/5000 to
    // 1500/5100 that is 100 / 200 = 0.5. Fully busy is 400 / 400, held down to 0.99. After the
    // failed read the sample is still measured from 1500/5100: 25 / (25 + 75) = 0.25.
    const std::vector<Step> steps = {
        {"the first sample is a baseline", {{1000, 5000}}, 0},
        {"fully busy", {{1400, 5000}}, 0.99},
        {"half busy", {{1500, 5100}}, 0.5},
        {"no ticks at all", {{1500, 5100}}, 0},
        {"unreadable: 0, the baseline stays", std::nullopt, 0},
        {"measured from the kept baseline", {{1525, 5175}}, 0.25},
        {"a counter went down: a new baseline", {{100, 9000}}, 0},
        {"measured from the new baseline", {{190, 9010}}, 0.9},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        if (step.counters)
            root.cpu(step.counters->first, step.counters->second);
        else
            root.remove("proc/stat");
        // Each call moves the state on by one sample, so it must run exactly once per step and the
        // steps cannot be reordered.
        EXPECT_DOUBLE_EQ(stats.cpuUsage(), step.share);
    }
}

TEST(SystemStatsTest, MemoryFigures)
{
    struct Row {
        const char* what;
        double total;
        std::optional<double> available;
        UsageFigures expected;
    };
    const double sixteen = 16 * kGiB;
    // The fraction is held between 0.01 and 0.99, but the labels are not: with everything used the
    // text says "16.0" of "16" while the fraction stops at 0.99. Without a usable available
    // figure, half the total is reported as used.
    const std::vector<Row> rows = {
        {"12.345 GiB of 16 used", sixteen, sixteen - 12.345 * kGiB, {12.345 / 16, "12.3", "16"}},
        {"no available figure: half", sixteen, std::nullopt, {0.5, "8.0", "16"}},
        {"available above total: half", sixteen, sixteen * 2, {0.5, "8.0", "16"}},
        {"nothing used: a sliver", sixteen, sixteen, {0.01, "0.0", "16"}},
        {"all used: never full", sixteen, 0, {0.99, "16.0", "16"}},
        {"no total", 0, 0, {0.5, "0.0", "0"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const UsageFigures figures = RealSystemStats::ramUsageFrom(row.total, row.available);
        EXPECT_DOUBLE_EQ(figures.fraction, row.expected.fraction);
        EXPECT_EQ(figures.usedGB, row.expected.usedGB);
        EXPECT_EQ(figures.totalGB, row.expected.totalGB);
    }

    FixtureRoot root;
    // The fixture takes kB, as /proc/meminfo does, so 16 * 1024 * 1024 stands for 16 GiB.
    root.memory(16 * 1024 * 1024, 16 * 1024 * 1024 - 12.345 * 1024 * 1024);
    EXPECT_EQ(RealSystemStats(root.path()).ramUsage().usedGB, "12.3");
    // 8388608 kB are 8 GiB. MemFree is not used as a substitute for the absent figure: that would
    // give nearly 8 used, whereas the expected 4.0 is the half used as a fallback.
    root.write("proc/meminfo", "MemTotal: 8388608 kB\nMemFree: 1 kB\n"); // a kernel without MemAvailable
    EXPECT_EQ(RealSystemStats(root.path()).ramUsage(), (UsageFigures{0.5, "4.0", "8"}));
}

TEST(SystemStatsTest, DiskFiguresCountAsDfDoes)
{
    const double size = 500 * kGiB;
    // DiskSpace holds size, free space including root's share, and space available to users. Used
    // is size minus free, and the fraction is used / (used + available): with 500, 150 and 125 GiB
    // that is 350 / (350 + 125).
    const std::vector<std::tuple<const char*, std::optional<DiskSpace>, UsageFigures>> rows = {
        {"nothing kept for root", DiskSpace{size, 125 * kGiB, 125 * kGiB}, {0.75, "375", "500"}},
        // Root's 25 GiB are neither used nor room: 350 of 475.
        {"a reserve", DiskSpace{size, 150 * kGiB, 125 * kGiB}, {350.0 / 475, "350", "500"}},
        // Full to users as df says (100 %), though root could still write.
        {"full to users", DiskSpace{size, 25 * kGiB, 0.0}, {0.99, "475", "500"}},
        {"full", DiskSpace{size, 0.0, 0.0}, {0.99, "500", "500"}},
        {"empty", DiskSpace{size, size, size}, {0.01, "0", "500"}},
        {"no size", DiskSpace{0.0, 0.0, 0.0}, {0.5, "0", "0"}},
        {"unreadable", std::nullopt, {0.5, "\u2014", "\u2014"}},
    };
    for (const auto& [name, space, expected] : rows)
        EXPECT_EQ(RealSystemStats::diskUsageFrom(space), expected) << name;
    // Reads the machine's real disk, whose figures are unknown, so just the limits of the fraction
    // can be checked.
    const UsageFigures real = RealSystemStats().diskUsage();
    EXPECT_GE(real.fraction, 0.01);
    EXPECT_LE(real.fraction, 0.99);
}

// What statvfs says for a volume of `blocks` fragments of `fragment` bytes,
// or a failure.
StatFileSystem fakeStatvfs(unsigned long fragment, unsigned long block, fsblkcnt_t blocks, fsblkcnt_t free,
                           fsblkcnt_t available, std::string* asked = nullptr)
{
    // Captures by value because the returned function outlives this call. The asked pointer is
    // copied too, so the string it points to must live until the last use.
    return [=](const char* path, struct statvfs* result) {
        if (asked)
            *asked = path;
        *result = {};
        result->f_frsize = fragment;
        result->f_bsize = block;
        result->f_blocks = blocks;
        result->f_bfree = free;
        result->f_bavail = available;
        return 0;
    };
}

TEST(SystemStatsTest, TheDiskIsReadWithStatvfsAsDfReadsIt)
{
    // A 252 GiB volume with 26 GiB written and 5 % kept for root: df / says
    // 26G used of 252G, 11 %.
    constexpr fsblkcnt_t kPerGiB = 1024 * 1024 / 4;
    // A fragment of 4096 bytes makes 262144 per GiB. A twentieth of 252 is 12.6 GiB reserved,
    // which leaves 213.4 available, and 26 / (26 + 213.4) is about 0.109, rounded to 11 %.
    const fsblkcnt_t blocks = 252 * kPerGiB, used = 26 * kPerGiB, reserved = blocks / 20;
    std::string asked;
    FixtureRoot root;
    const UsageFigures figures =
        RealSystemStats(root.path(), "/srv", fakeStatvfs(4096, 4096, blocks, blocks - used, blocks - used - reserved, &asked))
            .diskUsage();
    EXPECT_EQ(asked, "/srv");
    EXPECT_EQ(figures.usedGB, "26");
    EXPECT_EQ(figures.totalGB, "252");
    EXPECT_EQ(std::lround(figures.fraction * 100), 11);
    // Sizes in fragments, not in the preferred block size; a file system that
    // gives no fragment size counts in blocks.
    EXPECT_EQ(RealSystemStats(root.path(), {}, fakeStatvfs(1024, 65536, 1024 * 1024, 256 * 1024, 256 * 1024)).diskUsage(),
              (UsageFigures{0.75, "1", "1"}));
    // With a fragment size of 0 the 4096-byte block size takes over: 4 GiB in all, 1 free, 3 used.
    EXPECT_EQ(RealSystemStats(root.path(), {}, fakeStatvfs(0, 4096, 4 * kPerGiB, kPerGiB, kPerGiB)).diskUsage(),
              (UsageFigures{0.75, "3", "4"}));
    const StatFileSystem failing = [](const char*, struct statvfs*) { return -1; };
    EXPECT_EQ(RealSystemStats(root.path(), {}, failing).diskUsage(), (UsageFigures{0.5, "\u2014", "\u2014"}));
}

TEST(SystemStatsTest, VersionAndMachineName)
{
    // Up to three leading numbers are kept and missing ones become 0. Reading stops at the first
    // part that is not a number, so "6.x.1" gives 6.0.0 and the later 1 is ignored.
    const std::vector<std::pair<const char*, const char*>> releases = {
        {"6.1.0-18-amd64", "Linux 6.1.0"},
        {"5.15", "Linux 5.15.0"},
        {"6.8.12+rpt-rpi-v8", "Linux 6.8.12"},
        {"4", "Linux 4.0.0"},
        {"", "Linux 0.0.0"},
        {"6.x.1", "Linux 6.0.0"},
        {"1.2.3.4", "Linux 1.2.3"},
    };
    for (const auto& [release, text] : releases)
        EXPECT_EQ(RealSystemStats::linuxVersionString(release), text) << release;
    EXPECT_TRUE(RealSystemStats().osVersionString().starts_with("Linux "));

    FixtureRoot root;
    RealSystemStats stats(root.path());
    // The same object is asked again after each file appears, so an early answer must not be
    // cached. The product name wins over the device-tree model, and the model over the machine
    // type.
    const std::string machine = stats.machineName(); // nothing there: the machine type
    EXPECT_FALSE(machine.empty());
    // The explicit length of 31 keeps the terminating zero byte after the 30 characters, as
    // device-tree strings have one. It must not end up in the name.
    root.write("proc/device-tree/model", QByteArray("Raspberry Pi 4 Model B Rev 1.4\0", 31));
    EXPECT_EQ(stats.machineName(), "Raspberry Pi 4 Model B Rev 1.4");
    root.write("sys/devices/virtual/dmi/id/product_name", "  \n");
    EXPECT_EQ(stats.machineName(), "Raspberry Pi 4 Model B Rev 1.4") << "a blank product name is no name";
    root.write("sys/devices/virtual/dmi/id/product_name", "ThinkPad X1 Carbon Gen 11\n");
    EXPECT_EQ(stats.machineName(), "ThinkPad X1 Carbon Gen 11");
}

TEST(SystemStatsTest, NumbersIgnoreTheProcessLocale)
{
    // Copied into a string because a later setlocale call may overwrite the buffer it returns.
    const std::string saved = std::setlocale(LC_NUMERIC, nullptr);
    if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8") && !std::setlocale(LC_NUMERIC, "fr_FR.UTF-8"))
        GTEST_SKIP() << "no locale with a decimal comma is installed";
    // A formatter that follows the locale would write "12,3" here.
    EXPECT_EQ(RealSystemStats::fixed(12.345, 1), "12.3");
    EXPECT_EQ(RealSystemStats::fixed(15.5, 0), "16");
    std::setlocale(LC_NUMERIC, saved.c_str());
}

TEST(SystemStatsTest, PublishingAssignsOnlyWhatChanged)
{
    FixtureRoot root;
    root.cpu(1000, 1000);
    root.memory(16 * 1024 * 1024, 16 * 1024 * 1024 - 12.345 * 1024 * 1024);
    // A long interval: this test publishes by hand.
    const auto stats = SharedSystemStats::create({root.path(), std::chrono::hours(1)});
    // Creation has already taken one sample, which fills in memory and disk but is just the
    // baseline for the CPU.
    EXPECT_EQ(stats->cpuPercent(), 0) << "one sample is no interval";
    EXPECT_EQ(stats->ramLabel(), "12.3 / 16 GB");
    EXPECT_NE(stats->diskTotalGB(), SharedSystemStats::kPlaceholder);
    EXPECT_TRUE(stats->osVersionString().starts_with("Linux "));

    QSignalSpy cpu(stats.get(), &SharedSystemStats::cpuPercentChanged);
    QSignalSpy ramUsed(stats.get(), &SharedSystemStats::ramUsedGBChanged);
    QSignalSpy ramTotal(stats.get(), &SharedSystemStats::ramTotalGBChanged);
    QSignalSpy disk(stats.get(), &SharedSystemStats::diskFractionChanged);
    // The disk fraction is the current one and the RAM total is still "16", so neither may signal.
    // The CPU, the RAM used and the disk labels do change.
    SharedSystemStats::Sample sample{0.425, {0.8, "12.8", "16"}, {stats->diskFraction(), "1", "2"}};
    stats->publish(sample);
    EXPECT_EQ(stats->cpuPercent(), 43); // a half goes up
    EXPECT_EQ(stats->ramLabel(), "12.8 / 16 GB");
    EXPECT_EQ(stats->diskLabel(), "1 / 2 GB");
    EXPECT_EQ(cpu.count(), 1);
    EXPECT_EQ(ramUsed.count(), 1);
    EXPECT_EQ(ramTotal.count(), 0);
    EXPECT_EQ(disk.count(), 0);
    stats->publish(sample);
    // Still the one CPU and one RAM signal from the first publish; the equal sample adds none.
    EXPECT_EQ(cpu.count() + ramUsed.count() + ramTotal.count() + disk.count(), 2);
}

TEST(SystemStatsTest, TheTimerSamplesOffTheMainThreadAndPublishesOnIt)
{
    FixtureRoot root;
    root.cpu(1000, 1000);
    root.memory(8 * 1024 * 1024, 4 * 1024 * 1024);
    const auto stats = SharedSystemStats::create({root.path(), 10ms});
    std::vector<int> figures;
    bool onMainThread = true;
    int ramTotalChanges = 0;
    QObject::connect(stats.get(), &SharedSystemStats::cpuPercentChanged, [&] {
        // The connection has no context object, so the lambda runs on whichever thread emits. That
        // makes the current thread a true record of where publishing happens.
        onMainThread = onMainThread && QThread::currentThread() == QCoreApplication::instance()->thread();
        figures.push_back(stats->cpuPercent());
    });
    QObject::connect(stats.get(), &SharedSystemStats::ramTotalGBChanged, [&] { ++ramTotalChanges; });

    root.cpu(2000, 1000); // a fully busy interval
    // Searches the collected values instead of the current one: 99 lasts for a single interval,
    // and the next sample finds unchanged counters and publishes 0.
    ASSERT_TRUE(test::waitUntil([&] { return std::find(figures.begin(), figures.end(), 99) != figures.end(); }));
    root.memory(8 * 1024 * 1024, 2 * 1024 * 1024);
    ASSERT_TRUE(test::waitUntil([&] { return stats->ramUsedGB() == "6.0"; }));
    EXPECT_TRUE(onMainThread);
    EXPECT_EQ(ramTotalChanges, 0) << "an unchanged figure is not announced";
}

TEST(SystemStatsTest, AnOnDemandSamplerTicksOnlyWhileItsFiguresAreWatched)
{
    FixtureRoot root;
    root.cpu(1000, 1000);
    root.memory(8 * 1024 * 1024, 4 * 1024 * 1024);
    SharedSystemStats::Options options{root.path(), 10ms};
    // Set before creation, since the options are handed over there.
    options.onDemand = true;
    const auto stats = SharedSystemStats::create(options);
    EXPECT_EQ(stats->ramUsedGB(), "4.0") << "the first figures at once";

    root.memory(8 * 1024 * 1024, 2 * 1024 * 1024);
    // Six intervals of 10 ms, enough for a running timer to have picked up the new memory figure.
    QTest::qWait(60);
    EXPECT_EQ(stats->ramUsedGB(), "4.0") << "nobody watches: no sample";

    // Held in an optional so that the test can end this watch at a chosen moment.
    std::optional<SharedSystemStats::Watch> card(std::in_place, *stats);
    ASSERT_TRUE(test::waitUntil([&] { return stats->ramUsedGB() == "6.0"; }));
    {
        // A second watch that ends at once. Ending it must not stop the sampling that the first
        // one still needs.
        SharedSystemStats::Watch strip(*stats);
    }
    root.memory(8 * 1024 * 1024, 1 * 1024 * 1024);
    ASSERT_TRUE(test::waitUntil([&] { return stats->ramUsedGB() == "7.0"; })) << "one watch is left";

    card.reset();
    QTest::qWait(30); // a sample already taken may still arrive
    root.memory(8 * 1024 * 1024, 4 * 1024 * 1024);
    QTest::qWait(60);
    // The file now says 4 GiB used, so a further sample would have changed the label to "4.0".
    EXPECT_EQ(stats->ramUsedGB(), "7.0") << "the last watch gone, the ticks stop";
}

} // namespace
