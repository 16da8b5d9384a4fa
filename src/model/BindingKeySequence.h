#pragma once

#include "model/ShortcutBinding.h"

#include <QKeySequence>

#include <optional>

namespace vantile {

// The key sequence of a binding, for the menus and the pane shortcuts: its key must be
// exactly one character (an arrow glyph stands for its arrow key), with the
// binding's modifiers through the one mapping (command is Super). Nothing
// for an empty or longer key, or a character no key types.
std::optional<QKeySequence> bindingKeySequence(const ShortcutBinding& binding);

} // namespace vantile
