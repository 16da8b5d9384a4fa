#pragma once

#include <mutex>

namespace vantile {

enum class LegibilityWeight { Regular, Bold };
enum class ColorSchemeContrast { Standard, Increased };

// Process-wide snapshot of the system's accessibility settings, so code
// outside the view tree (colours, materials, animations) can read them from
// any thread. The main window writes it when shown and on every change.
class AccessibilityEnvironment {
public:
    struct Snapshot {
        bool reduceMotion = false;
        bool reduceTransparency = false;
        LegibilityWeight legibilityWeight = LegibilityWeight::Regular;
        ColorSchemeContrast colorSchemeContrast = ColorSchemeContrast::Standard;
        bool operator==(const Snapshot&) const = default;
    };

    static AccessibilityEnvironment& shared();

    // Each read takes the lock for one load; the lock is never held across
    // other calls.
    bool reduceMotion() const;
    bool reduceTransparency() const;
    LegibilityWeight legibilityWeight() const;
    ColorSchemeContrast colorSchemeContrast() const;
    Snapshot snapshot() const;

    void store(const Snapshot& snapshot);

private:
    AccessibilityEnvironment() = default;

    mutable std::mutex m_lock;
    Snapshot m_values;
};

} // namespace vantile
