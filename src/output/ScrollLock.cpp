#include "output/ScrollLock.h"

namespace vantile {

std::optional<bool> ScrollLock::decide(double anchorBottomY, double viewportHeight)
{
    // Also refuses NaN: a geometry read before layout must not lock the view.
    if (!(viewportHeight > 0))
        return std::nullopt;
    const double d = anchorBottomY - viewportHeight;
    if (d > kLockAbove)
        return true;
    if (d < kUnlockBelow)
        return false;
    return std::nullopt;
}

bool ScrollLock::updateScrollLock(double anchorBottomY)
{
    const auto locked = decide(anchorBottomY, m_viewportHeight);
    if (!locked || *locked == m_isLocked)
        return false;
    m_isLocked = *locked;
    return true;
}

} // namespace vantile
