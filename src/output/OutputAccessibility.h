#pragma once

namespace vantile {

// Makes what a pane's output view shows reachable by screen readers and test
// drivers. The view is a scroll area, whose standard accessible interface
// lists only its viewport and scroll bars; here it lists every child (the
// strips, the capsule, the find bar, the toast, the banner, the input view).
// The input view, which holds the pane's keyboard, is the accessible terminal:
// it reports focus and exposes the rows on view through the text interface.
// Installed once, before the first view is made; later calls do nothing.
void installOutputAccessibility();

} // namespace vantile
