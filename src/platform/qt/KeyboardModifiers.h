#pragma once

#include <Qt>

#include <cstdint>

namespace vantile {

// The four modifier keys by the names bindings and the key handling use. The
// keyboard's keys stand where a Mac keyboard places them: command is the
// Super key, option is Alt, control is Ctrl. So every Ctrl combination
// reaches the shell, and the window's own shortcuts live on Super.
enum class ModifierKey : std::uint8_t { command, shift, option, control };

// The modifier set of one event, as the key handling reads it.
struct ModifierKeys {
    bool command = false;
    bool shift = false;
    bool option = false;
    bool control = false;
    bool operator==(const ModifierKeys&) const = default;
};

// The one mapping between our modifier names and Qt's.
constexpr Qt::KeyboardModifier qtModifier(ModifierKey key)
{
    switch (key) {
    case ModifierKey::command: return Qt::MetaModifier;
    case ModifierKey::shift: return Qt::ShiftModifier;
    case ModifierKey::option: return Qt::AltModifier;
    case ModifierKey::control: return Qt::ControlModifier;
    }
    return Qt::NoModifier;
}

// Keypad, group switch (AltGr) and other flags are not modifier keys here.
ModifierKeys modifierKeys(Qt::KeyboardModifiers modifiers);
Qt::KeyboardModifiers qtModifiers(ModifierKeys keys);

} // namespace vantile
