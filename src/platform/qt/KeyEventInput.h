#pragma once

#include "platform/qt/KeyboardModifiers.h"

#include <QString>

#include <cstdint>

class QKeyEvent;

namespace vantile {

// A key press as the terminal key handling reads it: the fixed key code of
// the key's place on a US keyboard (the codes the key encoder takes), the
// text it types, its own character, and the modifier keys.
struct KeyEventInput {
    // No key the encoder or the control table knows.
    static constexpr std::uint16_t kNoKeyCode = 0xFFFF;

    std::uint16_t keyCode = kNoKeyCode;
    // What the key types with its modifiers (a control character with Ctrl
    // on most platforms); empty when it types nothing.
    QString characters;
    // The key's own character with Shift applied: "a", "A", "!" for Shift+1.
    QString charactersIgnoringModifiers;
    ModifierKeys modifiers;
    bool isKeypad = false;
};

// Special keys come from a table of Qt keys; letters, digits and punctuation
// from the physical key (the native scan code under X11 and Wayland, so that
// Ctrl combinations also work under non-Latin layouts), else from the key's
// character.
KeyEventInput keyEventInput(const QKeyEvent& event);

// The US-layout key code of an ASCII character, shifted symbols included
// ("!" is the 1 key); kNoKeyCode for others.
std::uint16_t usLayoutKeyCode(char32_t character);
// The key code of an evdev scan code (the X11 key code less 8).
std::uint16_t keyCodeForEvdevScanCode(std::uint32_t scanCode);

} // namespace vantile
