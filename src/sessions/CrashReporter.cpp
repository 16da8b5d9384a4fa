/*
 * Passes messages on to loggers under "com.vantile"; the shared reporter and the performance
 * logger are each built on first use.
 */
#include "sessions/CrashReporter.h"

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
    // Only logs a line: breadcrumbs do not depend on it having been called.
    m_logger.info("CrashReporter initialized");
}

void CrashReporter::logBreadcrumb(const std::string& message) const
{
    m_breadcrumbLogger.info("BREADCRUMB: " + message);
}

namespace PerformanceMetrics {
const Logger& signpostLog()
{
    static const Logger log("com.vantile", "Performance");
    return log;
}
} // namespace PerformanceMetrics

} // namespace vantile
