#pragma once

#include <QSize>
#include <QString>

#include <memory>
#include <string>

class QObject;

namespace vantile {

struct PaneWindowOptions {
    int panes = 1;
    // Typed into every pane's shell once its prompt is up (empty: nothing).
    QString run;
    QSize size = QSize(960, 640);
    // The shell to start; empty: $SHELL, else /bin/bash.
    QString shell;
    // Record every window frame (update request to end of paint) and print
    // frames per second, median and 99th-percentile frame time and the
    // process's CPU time at exit.
    bool frames = false;
    // Quit after this many seconds (0: run until closed).
    double quitAfter = 0;
    // Pane views only: the pane at this place (1 = first) waits for its
    // layout and shows the layout picker (0: none).
    int layoutPicker = 0;
    // The first `quiet` panes get no --run command.
    int quiet = 0;
    // Keys typed into the first pane beside the others, then Ctrl-C into
    // each of the others, timed (0: none); the window quits when done.
    int probeKeys = 0;
};

// A window of `panes` output views in an even grid, each over a real
// session of the user's shell with its input view laid over it. Runs the
// event loop of an existing QApplication and returns its exit code.
int runPaneWindow(const PaneWindowOptions& options);

class PTYSession;

// The shell the pane windows start: the option, else $SHELL, else /bin/bash.
std::string paneShellPath(const PaneWindowOptions& options);

// Types `command` and Return into the session once the shell has shown
// something (its prompt), or after two seconds at the latest.
void typeWhenReady(const std::shared_ptr<PTYSession>& session, const QString& command, QObject* context);

} // namespace vantile
