/*
 * Checks that the shared accessibility settings start at their defaults and that a thread reading
 * during rapid stores gets one complete snapshot or the other, never a mixture.
 */
#include "platform/AccessibilityEnvironment.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace vantile;

TEST(AccessibilityEnvironmentTest, StartsStandardAndReadersSeeWholeSnapshots)
{
    auto& environment = AccessibilityEnvironment::shared();
    EXPECT_EQ(environment.snapshot(), AccessibilityEnvironment::Snapshot{});
    EXPECT_FALSE(environment.reduceMotion());
    EXPECT_EQ(environment.colorSchemeContrast(), ColorSchemeContrast::Standard);

    const AccessibilityEnvironment::Snapshot on{true, true, LegibilityWeight::Bold, ColorSchemeContrast::Increased};
    std::atomic<bool> stop{false};
    std::atomic<int> torn{0};
    std::thread reader([&] {
        while (!stop) {
            const auto s = environment.snapshot();
            // Only two values are ever stored, so anything else is a mix of both.
            if (!(s == on) && !(s == AccessibilityEnvironment::Snapshot{}))
                ++torn;
        }
    });
    for (int i = 0; i < 2000; ++i)
        environment.store(i % 2 ? AccessibilityEnvironment::Snapshot{} : on);
    // The reader loops until this is set; joining first would hang.
    stop = true;
    reader.join();
    EXPECT_EQ(torn, 0);

    environment.store(on);
    EXPECT_EQ(environment.colorSchemeContrast(), ColorSchemeContrast::Increased);
    EXPECT_EQ(environment.legibilityWeight(), LegibilityWeight::Bold);
    // The instance outlives this test, so the defaults are put back.
    environment.store({});
}
