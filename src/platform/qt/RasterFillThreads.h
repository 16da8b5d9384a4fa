#pragma once

namespace vantile {

// Qt's raster engine (6.4) hands every fill of 96 spans or more to the global
// thread pool, one task per segment, and waits for them: a pane-high glow
// stroke or a statistics ring's antialiased circle wakes up to eight
// threads, and the main thread several times over, for a few microseconds of
// work each. Nothing of ours uses that pool, so it is held to one helper
// thread: such a fill then costs one hand-off instead of one per segment.
// Called once, right after the application object exists.
void limitRasterFillThreads();

} // namespace vantile
