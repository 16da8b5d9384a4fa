#pragma once

#include "model/ShortcutBinding.h"
#include "platform/qt/EventMonitors.h"

#include <memory>

class QKeyEvent;

namespace vantile {

class AppState;

// Whether a key event is the binding's up or down arrow shortcut: the
// binding's key must be an up or down arrow ("↑", "↓" or the arrow function
// characters U+F700, U+F701) and the event that key with exactly the
// binding's modifiers. Any other binding never matches.
bool matchesPaneShortcut(const ShortcutBinding& binding, const QKeyEvent& event);

// Moves focus up or down between panes from anywhere in the window: sees a
// key before any menu shortcut or widget does, swallows it and moves focus on
// the next turn. Until the store is handed over (the window's first showing)
// every key passes.
class KeyMonitor {
public:
    KeyMonitor();
    void setAppState(std::weak_ptr<AppState> state) { m_state = std::move(state); }

private:
    bool handle(QKeyEvent& event, bool act);

    std::weak_ptr<AppState> m_state;
    EventMonitors::Token m_keyPress;
    EventMonitors::Token m_shortcutOverride;
};

} // namespace vantile
