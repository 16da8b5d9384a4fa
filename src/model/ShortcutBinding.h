#pragma once

#include "platform/qt/KeyboardModifiers.h"

#include <QJsonValue>

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vantile {

// A modifier of a rebindable shortcut; stored by its raw value.
enum class ShortcutModifier : std::uint8_t { command, shift, option, control };

inline constexpr std::array<ShortcutModifier, 4> kAllShortcutModifiers = {
    ShortcutModifier::command, ShortcutModifier::shift, ShortcutModifier::option, ShortcutModifier::control};

std::string_view toString(ShortcutModifier modifier);
// Exact, case-sensitive: "command", "shift", "option", "control".
std::optional<ShortcutModifier> shortcutModifierFromString(std::string_view raw);
// "⌘", "⇧", "⌥", "⌃".
std::string_view glyph(ShortcutModifier modifier);
ModifierKey modifierKey(ShortcutModifier modifier);

// One binding: a key (one character as the key types it unmodified, "\r" for
// Return, the arrow characters for the arrow keys; any string is held) and
// its modifiers, in the order given. Two bindings are equal only with the
// same modifiers in the same order; whether they clash is normalizedID's
// business.
struct ShortcutBinding {
    std::string key;
    std::vector<ShortcutModifier> modifiers;

    bool operator==(const ShortcutBinding&) const = default;

    // Why the program will not take a binding.
    enum class Fault : std::uint8_t {
        notOneKey, // empty, or more than one character
        unprintableKey, // a control, format (bidi), separator or unassigned character, or a lone mark
        repeatedModifier,
        typingModifiers, // no Super, Ctrl or Alt: Shift alone only with an arrow
    };
    // The one rule for a binding the program takes anywhere (load, set,
    // import, record): one key, a printable character or a named key (Return,
    // Tab, Escape, an arrow), and distinct modifiers among which Super, Ctrl
    // or Alt. A key with Shift alone types in every pane; Shift alone stands
    // only with an arrow, which types no text. None when the binding is good.
    std::optional<Fault> fault() const;
    bool isValid() const { return !fault(); }
    // What is wrong, after "The shortcut for “New Tab” ".
    static std::string_view faultText(Fault fault);

    // The glyph form shown in menus and lists: modifier glyphs sorted by
    // their code points ("⇧⌃⌘⌥"), then the key ("↩", "⇥", "␣", "Esc", or
    // the key upper-cased).
    std::string displayString() const;
    // The identity two clashing bindings share: raw modifier names sorted
    // and joined, ":", the key as stored ("commandshift:c").
    std::string normalizedID() const;
    // The Qt modifiers of a keyboard shortcut for this binding (Super for
    // command), each once.
    Qt::KeyboardModifiers eventModifiers() const;

    QJsonValue toJson() const;
    // Needs a string "key" and an array "modifiers" of raw values; other
    // members are ignored.
    static std::optional<ShortcutBinding> fromJson(const QJsonValue& value);

    static const ShortcutBinding defaultClearTerminal;
    static const ShortcutBinding defaultClearHistory;
    static const ShortcutBinding defaultSaveNoteCmd; // Command-Return
    static const ShortcutBinding defaultSaveNote; // Command-S
    static const ShortcutBinding defaultNewTab;
    static const ShortcutBinding defaultCloseTab;
    static const ShortcutBinding defaultSwitchLeft;
    static const ShortcutBinding defaultSwitchRight;
    static const ShortcutBinding defaultMoveLeft;
    static const ShortcutBinding defaultMoveRight;
    static const ShortcutBinding defaultMoveUp;
    static const ShortcutBinding defaultMoveDown;
    static const ShortcutBinding defaultRenameTab;
    static const ShortcutBinding defaultToggleSidebar;
    static const ShortcutBinding defaultFocusNotes;
};

} // namespace vantile
