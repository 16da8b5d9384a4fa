/*
 * Sends open requests through one process-wide pointer, with a function-local desktop workspace as
 * the fallback while the pointer is null.
 */
#include "platform/qt/Workspace.h"

#include <QDesktopServices>

namespace vantile {

namespace {
Workspace* g_installed = nullptr;
} // namespace

Workspace::~Workspace() = default;

Workspace& Workspace::current()
{
    static DesktopWorkspace desktop;
    return g_installed ? *g_installed : desktop;
}

void Workspace::setCurrent(Workspace* workspace)
{
    g_installed = workspace;
}

bool DesktopWorkspace::open(const QUrl& url)
{
    return QDesktopServices::openUrl(url);
}

bool RecordingWorkspace::open(const QUrl& url)
{
    m_opened.push_back(url);
    return succeeds;
}

ScopedWorkspace::ScopedWorkspace(Workspace& workspace)
    : m_previous(g_installed)
{
    Workspace::setCurrent(&workspace);
}

ScopedWorkspace::~ScopedWorkspace()
{
    // Puts back what was installed before, null included, so nested scopes must end in reverse
    // order of creation.
    Workspace::setCurrent(m_previous);
}

} // namespace vantile
