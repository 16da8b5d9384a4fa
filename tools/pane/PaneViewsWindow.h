#pragma once

#include "PaneWindow.h"

namespace vantile {

// A window of `panes` pane views (header, frame, terminal) over a real
// application store on a private, throw-away profile, each pane's shell
// sized by the pane. The first pane is active; a click on a header moves
// the accent. Runs the event loop of an existing QApplication.
int runPaneViewsWindow(const PaneWindowOptions& options);

} // namespace vantile
