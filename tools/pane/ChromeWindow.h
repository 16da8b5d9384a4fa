#pragma once

#include <QSize>
#include <QString>

namespace vantile {

struct ChromeWindowOptions {
    QSize size = QSize(1200, 720);
    // The shell the panes' sessions run (so the status bar has something to
    // report); empty: /bin/sh.
    QString shell;
    // Where to write the centres of the title strip's controls, in window
    // coordinates, one "name x y" a line (screenshot scripts click them).
    QString geometryOut;
    // Terminal opacity to start with (1.0: opaque).
    double opacity = 1.0;
};

// The window's chrome over a real application store: the title strip above a
// stand-in for the pane grid between two sidebar stand-ins (the left one with
// its resize handle), the status bar below. Runs the event loop of an existing
// QApplication and returns its exit code.
int runChromeWindow(const ChromeWindowOptions& options);

} // namespace vantile
