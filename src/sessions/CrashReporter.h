#pragma once

#include "platform/Log.h"

#include <string>

namespace vantile {

// Writes life-cycle breadcrumbs to the log, and nowhere else. Linux has no
// service that delivers crash or hang reports, so there is nothing else to
// write. Stateless, so safe from any thread.
class CrashReporter {
public:
    static CrashReporter& shared();

    void setup();
    void logBreadcrumb(const std::string& message) const;

private:
    CrashReporter();

    Logger m_logger;
    Logger m_breadcrumbLogger;
};

// Signpost intervals of the sessions' most expensive operations: "flush",
// "altExport" and "reparse".
namespace PerformanceMetrics {
const Logger& signpostLog();
}

} // namespace vantile
