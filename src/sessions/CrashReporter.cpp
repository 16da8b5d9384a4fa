#include "sessions/CrashReporter.h"

#include <cstdio>
#include <ctime>

namespace vantile {

CrashReporter& CrashReporter::shared()
{
    static CrashReporter instance;
    return instance;
}

CrashReporter::CrashReporter()
    : m_logger("com.vantile", "CrashReporter")
    , m_breadcrumbLogger("com.vantile", "Breadcrumbs")
{
}

void CrashReporter::setup()
{
    m_logger.info("CrashReporter initialized");
}

void CrashReporter::logBreadcrumb(const std::string& message) const
{
    m_breadcrumbLogger.info("BREADCRUMB: " + message);
}

void CrashReporter::didReceive(const std::vector<MetricPayload>& payloads) const
{
    for (const auto& payload : payloads)
        m_logger.info("Received metric payload: " + describe(payload.timeStampEnd));
}

void CrashReporter::didReceive(const std::vector<DiagnosticPayload>& payloads) const
{
    for (const auto& payload : payloads) {
        if (payload.crashDiagnostics)
            for (const auto& crash : *payload.crashDiagnostics)
                m_logger.error("Crash diagnostic: " + crash.callStackTreeDescription);
        if (payload.hangDiagnostics)
            for (const auto& hang : *payload.hangDiagnostics)
                m_logger.error("Hang diagnostic: " + describe(hang));
    }
}

std::string CrashReporter::describe(std::chrono::system_clock::time_point time)
{
    const std::time_t seconds = std::chrono::system_clock::to_time_t(time);
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    char text[40];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S +0000", &utc);
    return text;
}

std::string CrashReporter::describe(const HangDiagnostic& hang)
{
    char text[48];
    std::snprintf(text, sizeof text, "%g sec", hang.durationSeconds);
    return text;
}

namespace PerformanceMetrics {
const Logger& signpostLog()
{
    static const Logger log("com.vantile", "Performance");
    return log;
}
} // namespace PerformanceMetrics

} // namespace vantile
