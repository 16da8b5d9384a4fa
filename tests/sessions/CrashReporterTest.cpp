/*
 * Checks what the crash reporter and the signpost helper put into the log, by running them inside
 * a LogCapture and comparing the category, subsystem, level and exact text of the records.
 */
#include "sessions/CrashReporter.h"

#include <gtest/gtest.h>

using namespace vantile;

TEST(CrashReporterTest, SetupAndBreadcrumbsAreLoggedWholeWithTheirPrefix)
{
    LogCapture capture;
    CrashReporter::shared().setup();
    CrashReporter::shared().logBreadcrumb("Session spawned: 6F1C2D3E-0000-4000-8000-000000000001");
    CrashReporter::shared().logBreadcrumb("100% %@ %s"); // never read as a format
    EXPECT_EQ(capture.messages("CrashReporter"), std::vector<std::string>{"CrashReporter initialized"});
    const auto crumbs = capture.records("Breadcrumbs");
    ASSERT_EQ(crumbs.size(), 2u);
    EXPECT_EQ(crumbs[0].message, "BREADCRUMB: Session spawned: 6F1C2D3E-0000-4000-8000-000000000001");
    EXPECT_EQ(crumbs[0].level, LogLevel::Info);
    EXPECT_EQ(crumbs[0].subsystem, "com.vantile");
    EXPECT_EQ(crumbs[1].message, "BREADCRUMB: 100% %@ %s");
}

TEST(CrashReporterTest, PerformanceSignpostsUseThePerformanceCategory)
{
    // The capture is opened at Debug here, unlike in the test above. The interval is begun and
    // ended inside it, and both steps together give one record.
    LogCapture capture(LogLevel::Debug);
    SignpostInterval(PerformanceMetrics::signpostLog(), "flush").end();
    ASSERT_EQ(capture.records("Performance").size(), 1u);
    EXPECT_EQ(capture.records("Performance")[0].subsystem, "com.vantile");
}
