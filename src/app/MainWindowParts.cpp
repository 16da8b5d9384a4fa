/*
 * Builds the pieces that MainWindowView puts together, choosing what each one may reach. The title
 * bar, status bar and left sidebar get individual stores out of AppState, while the grid gets the
 * shared state itself. Each maker returns a new widget owned by the parent passed in, or by
 * whichever parent it is given later.
 */
#include "app/MainWindowParts.h"

#include "app/SidebarResizeHandle.h"
#include "app/StatusBarView.h"
#include "app/TitleBarView.h"
#include "app/WindowChrome.h"
#include "model/AppState.h"
#include "grid/TerminalGridView.h"
#include "widgets/VisualEffectView.h"
#include "sidebars/LeftSidebarView.h"

namespace vantile {

QWidget* makeTitleBar(std::shared_ptr<AppState> state, QWidget* parent)
{
    // The settings callback captures this plain pointer, which does not keep the state alive, so
    // the state must outlive any use of the callback.
    AppState* store = state.get();
    return new TitleBarView(
        store->sidebars(), store->appearance(), store->terminalSettings(), [store] { store->setShowSettings(true); },
        parent);
}

QWidget* makeStatusBar(std::shared_ptr<AppState> state, QWidget* parent)
{
    AppState* store = state.get();
    return new StatusBarView(store->layouts(), store->sidebars(), store->appearance(), store->sessionManager(), parent);
}

QWidget* makeLeftSidebar(std::shared_ptr<AppState> state, QWidget* parent)
{
    AppState* store = state.get();
    // Already open: leave it, so nothing is signalled.
    return new LeftSidebarView({store->layouts(), store->sidebars(), store->widgetData(), store->presets(),
                                store->appearance(),
                                [store] {
                                    if (!store->showSettings())
                                        store->setShowSettings(true);
                                }},
                               parent);
}

QWidget* makeSidebarResizeHandle(std::function<double()> width, std::function<void(double)> setWidth, double minimum,
                                 double maximum, QWidget* parent)
{
    // The handle is given the width only as a getter and a setter, so it is not tied to a
    // particular store.
    return new SidebarResizeHandle(std::move(width), std::move(setWidth), minimum, maximum, parent);
}

QWidget* makeGrid(std::shared_ptr<AppState> state, QWidget* parent)
{
    return new TerminalGridView(std::move(state), {}, parent);
}

QWidget* makeWindowBackdrop(QWidget* parent)
{
    return new VisualEffectView(Material::HudWindow, parent);
}

void applyMainWindowChrome(QWidget* window, bool isTransparent)
{
    applyWindowChrome(window, isTransparent);
}

} // namespace vantile
