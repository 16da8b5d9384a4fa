/*
 * Converts between Qt's modifier flags and ModifierKeys, asking qtModifier() for each key both
 * ways; a round trip drops flags outside those four.
 */
#include "platform/qt/KeyboardModifiers.h"

namespace vantile {

ModifierKeys modifierKeys(Qt::KeyboardModifiers modifiers)
{
    // The values fill the fields by position, so their order must match the declaration of
    // ModifierKeys.
    return {modifiers.testFlag(qtModifier(ModifierKey::command)), modifiers.testFlag(qtModifier(ModifierKey::shift)),
            modifiers.testFlag(qtModifier(ModifierKey::option)), modifiers.testFlag(qtModifier(ModifierKey::control))};
}

Qt::KeyboardModifiers qtModifiers(ModifierKeys keys)
{
    Qt::KeyboardModifiers result;
    if (keys.command)
        result |= qtModifier(ModifierKey::command);
    if (keys.shift)
        result |= qtModifier(ModifierKey::shift);
    if (keys.option)
        result |= qtModifier(ModifierKey::option);
    if (keys.control)
        result |= qtModifier(ModifierKey::control);
    return result;
}

} // namespace vantile
