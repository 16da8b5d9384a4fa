/*
 * Turns the key combinations bound to moving up and down into pane focus changes. Two monitors
 * share handle(): the shortcut override pass only claims the key, and the key press pass also
 * queues the move. The store is held weakly, and the bindings are read from it at each event, so a
 * changed shortcut applies at once.
 */
#include "app/KeyMonitor.h"

#include "model/AppState.h"
#include "model/ShortcutPrecedence.h"
#include "platform/qt/KeyboardModifiers.h"

#include <QKeyEvent>
#include <QMetaObject>

namespace vantile {

namespace {

// Either of two characters stands for each arrow. Any other key, left and right included, gives 0,
// which the caller treats as no match.
int requiredKey(const std::string& key)
{
    if (key == "\u2191" || key == "\uF700")
        return Qt::Key_Up;
    if (key == "\u2193" || key == "\uF701")
        return Qt::Key_Down;
    return 0;
}

} // namespace

bool matchesPaneShortcut(const ShortcutBinding& binding, const QKeyEvent& event)
{
    const int key = requiredKey(binding.key);
    // Zero is tested first because Qt can deliver events whose key is 0, and those would otherwise
    // equal an unsupported binding.
    if (key == 0 || event.key() != key)
        return false;
    ModifierKeys wanted;
    for (const ShortcutModifier modifier : binding.modifiers) {
        switch (modifierKey(modifier)) {
        case ModifierKey::command: wanted.command = true; break;
        case ModifierKey::shift: wanted.shift = true; break;
        case ModifierKey::option: wanted.option = true; break;
        case ModifierKey::control: wanted.control = true; break;
        }
    }
    // The whole set must be equal, so an extra held modifier prevents the match: Shift+Command+Up
    // does not trigger Command+Up.
    return modifierKeys(event.modifiers()) == wanted;
}

KeyMonitor::KeyMonitor()
{
    // The shortcut override comes first: swallowing it keeps menu items bound
    // to the same key from firing; the key press then does the move, once.
    m_shortcutOverride = EventMonitors::addKeyMonitor(
        EventMonitors::Kind::ShortcutOverride, [this](QWindow&, QKeyEvent& event) { return handle(event, false); });
    m_keyPress = EventMonitors::addKeyMonitor(
        EventMonitors::Kind::KeyPress, [this](QWindow&, QKeyEvent& event) { return handle(event, true); },
        EventMonitors::Placement::Last, EventMonitors::Pairing::WithOverride);
}

// Returning true swallows the event. Both passes make the same decision, and act keeps the move
// from happening twice for one press.
bool KeyMonitor::handle(QKeyEvent& event, bool act)
{
    const auto state = m_state.lock();
    if (!state)
        return false;
    const ShortcutConfig& config = state->shortcuts().shortcutConfig();
    PaneFocusDirection direction = PaneFocusDirection::up;
    if (matchesPaneShortcut(config.moveUp, event))
        direction = PaneFocusDirection::up;
    else if (matchesPaneShortcut(config.moveDown, event))
        direction = PaneFocusDirection::down;
    else
        return false;
    // A move whose combination a menu item before it holds leaves the key
    // to that item.
    if (!ShortcutPrecedence(config).keyFor(direction == PaneFocusDirection::up ? "Move Up" : "Move Down"))
        return false;
    if (act) {
        // The move runs on a later event loop turn, after this key event is done. The store may be
        // gone by then, so only a weak reference is queued.
        std::weak_ptr<AppState> weak = state;
        QMetaObject::invokeMethod(
            state.get(),
            [weak, direction] {
                if (auto live = weak.lock())
                    live->layouts().focusPane(direction);
            },
            Qt::QueuedConnection);
    }
    return true;
}

} // namespace vantile
