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

TEST(CrashReporterTest, DiagnosticPayloadsLogCrashesThenHangsAtErrorLevel)
{
    LogCapture capture;
    DiagnosticPayload payload;
    payload.crashDiagnostics = std::vector<CrashDiagnostic>{{"frame A"}, {"frame B"}};
    payload.hangDiagnostics = std::vector<HangDiagnostic>{{2.5}};
    CrashReporter::shared().didReceive(std::vector<DiagnosticPayload>{payload, DiagnosticPayload{}});
    CrashReporter::shared().didReceive(std::vector<DiagnosticPayload>{});
    const auto records = capture.records("CrashReporter");
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[0].message, "Crash diagnostic: frame A");
    EXPECT_EQ(records[1].message, "Crash diagnostic: frame B");
    EXPECT_EQ(records[2].message, "Hang diagnostic: 2.5 sec");
    for (const auto& r : records)
        EXPECT_EQ(r.level, LogLevel::Error);
}

TEST(CrashReporterTest, MetricPayloadsLogTheirEndTime)
{
    LogCapture capture;
    const auto end = std::chrono::system_clock::from_time_t(1797237424); // 2026-12-14 08:37:04 UTC
    CrashReporter::shared().didReceive(std::vector<MetricPayload>{{end}});
    EXPECT_EQ(capture.messages("CrashReporter"),
              std::vector<std::string>{"Received metric payload: 2026-12-14 08:37:04 +0000"});
}

TEST(CrashReporterTest, PerformanceSignpostsUseThePerformanceCategory)
{
    LogCapture capture;
    SignpostInterval(PerformanceMetrics::signpostLog(), "flush").end();
    ASSERT_EQ(capture.records("Performance").size(), 1u);
    EXPECT_EQ(capture.records("Performance")[0].subsystem, "com.vantile");
}
