#pragma once

#include "input/TerminalGridGeometry.h"

#include <QPointF>
#include <QString>

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace vantile {

// An opt-in trace of the mouse handling: with VANTILE_MOUSE_DEBUG=1 in the
// environment, every mouse event the input view handles appends a line to
// "mouse.log" in the program's logs folder, with the pointer, the cell it
// maps to, the geometry and the bytes sent. Off, nothing is computed and no
// folder, file or queue is made; callers test isEnabled() first. Lines are
// built on the main thread and written in order on one serial queue that is
// drained at exit.
class MouseDebugLog {
public:
    MouseDebugLog() = delete;

    static constexpr const char* kEnvironmentVariable = "VANTILE_MOUSE_DEBUG";
    static constexpr const char* kFileName = "mouse.log";
    static constexpr const char* kQueueLabel = "com.vantile.mouse-debug";

    // Read once per process.
    static bool isEnabled() { return s_enabled; }
    // Exactly "1" turns the log on.
    static bool isEnabledValue(const char* value);

    // A hit-test line.
    static void note(std::string_view event, bool tracking, bool sgr, QPointF pointer, double yFromTop,
                     const TerminalGridGeometry& grid, std::optional<GridCell> cell);
    // A report line.
    static void log(std::string_view source, int button, bool pressed, bool motion, GridCell cell, QPointF pointer,
                    const TerminalGridGeometry& grid, std::string_view bytes);

    // The lines as written, without their time stamp's source.
    using WallTime = std::chrono::system_clock::time_point;
    static std::string timeStamp(WallTime time);
    static std::string noteLine(WallTime time, std::string_view event, bool tracking, bool sgr, QPointF pointer,
                                double yFromTop, const TerminalGridGeometry& grid, std::optional<GridCell> cell);
    static std::string logLine(WallTime time, std::string_view source, int button, bool pressed, bool motion,
                               GridCell cell, QPointF pointer, const TerminalGridGeometry& grid,
                               std::string_view bytes);

    // Waits until every submitted line is written.
    static void flush();
    // The file the lines go to; empty while off.
    static QString logPath();
    // Reads the environment again and forgets the file and queue.
    static void resetForTesting();
    // True once the writing queue exists.
    static bool hasQueue();

private:
    static void submit(std::string line);
    static bool s_enabled;
};

} // namespace vantile
