#pragma once

#include <QSize>
#include <QString>

namespace vantile {

struct GridWindowOptions {
    QSize size = QSize(1100, 720);
    // The shell every pane starts; empty: the store's default shell.
    QString shell;
    // Pane views: real output views over real shells, or the grid's own
    // stand-ins (no shells).
    bool standIns = false;
    // The custom grid's size to start with (0: as the store has it).
    int customRows = 0;
    int customColumns = 0;
};

// The pane grid over a real application model in a window of its own, with a
// bar to pick the layout and the custom grid's size and to add a pane. Keys:
// Alt+1 to Alt+5 pick a layout, Alt+N adds a pane, Alt+W closes the last one, Alt+Page Up and Alt+Page
// Down scroll the grid. Runs the event loop of an existing
// QApplication and returns its exit code.
int runGridWindow(const GridWindowOptions& options);

} // namespace vantile
