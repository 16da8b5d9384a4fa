#pragma once

#include <QString>

namespace vantile {

struct SidebarWindowOptions {
    // The defaults file the store reads and writes; empty: a fresh one in a
    // temporary folder (every run starts as a first launch).
    QString defaultsPath;
};

// The left sidebar beside a stand-in for the grid, over a real store whose
// session manager starts no shells. Runs the event loop of an existing
// QApplication and returns its exit code.
int runSidebarWindow(const SidebarWindowOptions& options);

} // namespace vantile
