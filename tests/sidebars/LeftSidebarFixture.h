#pragma once

#include "model/AppState.h"
#include "sidebars/LeftSidebarView.h"

#include <memory>

namespace vantile::test {

// A left sidebar over the stores of `state`, whose gear opens the settings as
// the window's does. The state must outlive it.
inline std::unique_ptr<LeftSidebarView> makeLeftSidebarView(AppState& state)
{
    AppState* store = &state;
    return std::make_unique<LeftSidebarView>(LeftSidebarView::Stores{
        state.layouts(), state.sidebars(), state.widgetData(), state.presets(), state.appearance(), [store] {
            if (!store->showSettings())
                store->setShowSettings(true);
        }});
}

} // namespace vantile::test
