/*
 * Checks how memory pressure is detected and how it reaches observers. Simulated events and the
 * parsing of meminfo text need nothing from the system, while the tests that call start rely on
 * what the running kernel offers.
 */
#include "platform/qt/MemoryPressureSource.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace vantile;
using Level = MemoryPressureSource::Level;

TEST(MemoryPressureSourceTest, SimulatedEventsReachObserversSynchronously)
{
    MemoryPressureSource source;
    std::vector<Level> seen;
    QObject::connect(&source, &MemoryPressureSource::pressure, [&](Level level) { seen.push_back(level); });
    source.simulate(Level::Warning);
    source.simulate(Level::Critical);
    // No event loop has run by now, so both levels must have been delivered inside the simulate
    // calls.
    EXPECT_EQ(seen, (std::vector<Level>{Level::Warning, Level::Critical}));
}

TEST(MemoryPressureSourceTest, MemInfoLevels)
{
    // The available share of the total decides: half gives no level, 99999 of 1000000, just under
    // a tenth, gives Warning, and 49999, just under a twentieth, gives Critical. Text without the
    // needed figures gives no level.
    const struct {
        const char* text;
        std::optional<Level> expected;
    } cases[] = {
        {"MemTotal:       1000000 kB\nMemFree: 1 kB\nMemAvailable:    500000 kB\n", std::nullopt},
        {"MemTotal:       1000000 kB\nMemAvailable:     99999 kB\n", Level::Warning},
        {"MemTotal:       1000000 kB\nMemAvailable:     49999 kB\n", Level::Critical},
        {"MemTotal:       1000000 kB\n", std::nullopt}, // old kernels lack MemAvailable
        {"garbage", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MemoryPressureSource::levelFromMemInfo(c.text), c.expected) << c.text;
}

TEST(MemoryPressureSourceTest, StartsOnWhatTheKernelHasAndStopsPromptly)
{
    MemoryPressureSource source;
    const auto mechanism = source.start();
    EXPECT_NE(mechanism, MemoryPressureSource::Mechanism::None);
    EXPECT_EQ(source.start(), mechanism); // a second start changes nothing
    source.stop();
    EXPECT_EQ(source.mechanism(), MemoryPressureSource::Mechanism::None);
}

TEST(MemoryPressureSourceTest, FallsBackToMemInfoWithoutStallTriggers)
{
    // The path is shared by the whole process, so it is put back for later tests. The check in
    // between is an EXPECT, which lets the restore run even when it fails.
    const QString saved = MemoryPressureSource::pressureFilePath();
    MemoryPressureSource::setPressureFilePath(QStringLiteral("/nonexistent/pressure/memory"));
    MemoryPressureSource source;
    EXPECT_EQ(source.start(), MemoryPressureSource::Mechanism::MemInfo);
    MemoryPressureSource::setPressureFilePath(saved);
}
