#pragma once

#include <optional>

namespace vantile {

// Whether following output is suspended because the user scrolled up to read.
// Two thresholds with a band between them, so the small jitter of a scroll
// that ends near the bottom does not toggle the lock. d is how far the end of
// the rows (the bottom anchor's lower edge in scroll coordinates) lies below
// the bottom of the viewport; at the very end d is -10 (the rows' inset).
class ScrollLock {
public:
    static constexpr double kLockAbove = 30;
    static constexpr double kUnlockBelow = 8;

    // The lock a new bottom position asks for, or nothing to leave it as it
    // is: in the band, or while the viewport has no height yet.
    static std::optional<bool> decide(double anchorBottomY, double viewportHeight);

    bool isLocked() const { return m_isLocked; }
    void setLocked(bool locked) { m_isLocked = locked; }
    void setViewportHeight(double height) { m_viewportHeight = height; }
    double viewportHeight() const { return m_viewportHeight; }
    // Applies decide(); true when the lock changed.
    bool updateScrollLock(double anchorBottomY);

private:
    bool m_isLocked = false;
    double m_viewportHeight = 0;
};

} // namespace vantile
