#pragma once

#include "platform/Log.h"

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace vantile {

// Diagnostics payloads as a platform diagnostics service would deliver them.
// Linux has no such service, so nothing delivers them in the program; the
// handlers stay so that a back end (or a test) can feed them.
struct MetricPayload {
    std::chrono::system_clock::time_point timeStampEnd;
};

struct CrashDiagnostic {
    std::string callStackTreeDescription;
};

struct HangDiagnostic {
    double durationSeconds = 0;
};

struct DiagnosticPayload {
    std::optional<std::vector<CrashDiagnostic>> crashDiagnostics;
    std::optional<std::vector<HangDiagnostic>> hangDiagnostics;
};

// Writes life-cycle breadcrumbs and delivered diagnostics to the log, and
// nowhere else. Stateless, so safe from any thread.
class CrashReporter {
public:
    static CrashReporter& shared();

    void setup();
    void logBreadcrumb(const std::string& message) const;

    void didReceive(const std::vector<MetricPayload>& payloads) const;
    void didReceive(const std::vector<DiagnosticPayload>& payloads) const;

    // "2026-12-14 08:37:04 +0000", the standard description of a time stamp.
    static std::string describe(std::chrono::system_clock::time_point time);
    // "2.5 sec": a duration written with its value and unit.
    static std::string describe(const HangDiagnostic& hang);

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
