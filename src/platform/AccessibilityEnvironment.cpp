/*
 * Keeps one copy of the accessibility settings behind a mutex: store replaces it whole, and the
 * readers copy out one field or all of them under the same lock. A store may fall between two
 * getter calls, so values that must belong together are taken with one snapshot().
 */
#include "platform/AccessibilityEnvironment.h"

namespace vantile {

AccessibilityEnvironment& AccessibilityEnvironment::shared()
{
    static AccessibilityEnvironment instance;
    return instance;
}

bool AccessibilityEnvironment::reduceMotion() const
{
    std::lock_guard lock(m_lock);
    return m_values.reduceMotion;
}

bool AccessibilityEnvironment::reduceTransparency() const
{
    std::lock_guard lock(m_lock);
    return m_values.reduceTransparency;
}

LegibilityWeight AccessibilityEnvironment::legibilityWeight() const
{
    std::lock_guard lock(m_lock);
    return m_values.legibilityWeight;
}

ColorSchemeContrast AccessibilityEnvironment::colorSchemeContrast() const
{
    std::lock_guard lock(m_lock);
    return m_values.colorSchemeContrast;
}

AccessibilityEnvironment::Snapshot AccessibilityEnvironment::snapshot() const
{
    std::lock_guard lock(m_lock);
    return m_values;
}

void AccessibilityEnvironment::store(const Snapshot& snapshot)
{
    std::lock_guard lock(m_lock);
    m_values = snapshot;
}

} // namespace vantile
