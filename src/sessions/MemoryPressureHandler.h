#pragma once

#include "platform/Log.h"
#include "platform/qt/Clock.h"

#include <QString>

#include <chrono>
#include <memory>
#include <optional>

namespace vantile {

class MemoryPressureSource;

// Listens for the system's memory pressure. Each event (warning or critical
// alike) offers a temporary line cap of kTemporaryMaxLines and posts
// kNotificationName on the NotificationCenter, whose observer (the session
// manager) runs before the post returns and already sees the cap. The cap is
// withdrawn kReliefDelay after the latest event, on the Clock. Main thread.
class MemoryPressureHandler {
public:
    static constexpr const char* kNotificationName = "com.vantile.memoryPressure";
    static constexpr int kTemporaryMaxLines = 100;
    static constexpr std::chrono::seconds kReliefDelay{30};

    static MemoryPressureHandler& shared();

    // Whether setup() watches the system or only takes simulated events:
    // tests must not see the real pressure of a loaded machine.
    enum class Listening { System, SimulatedOnly };

    // Starts listening to a new MemoryPressureSource, replacing an earlier
    // one; called once at launch.
    void setup(Listening listening = Listening::System);
    // The source in use (null before setup); tests raise events through it.
    MemoryPressureSource* source() const { return m_source.get(); }

    std::optional<int> temporaryMaxLinesReduction() const { return m_temporaryMaxLinesReduction; }

    MemoryPressureHandler(const MemoryPressureHandler&) = delete;
    MemoryPressureHandler& operator=(const MemoryPressureHandler&) = delete;

private:
    MemoryPressureHandler();
    ~MemoryPressureHandler();
    void handlePressure();

    Logger m_logger;
    std::unique_ptr<MemoryPressureSource> m_source;
    std::optional<int> m_temporaryMaxLinesReduction;
    TaskHandle m_resetTask;
};

} // namespace vantile
