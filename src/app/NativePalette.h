#pragma once

#include <QPalette>

namespace vantile {

// The palette the native parts draw with (menus and the menu bar, dialogs
// and alerts, tooltips, fields, scroll bars), built from the interface's own
// colours in the current light or dark appearance and accent.
QPalette nativePalette();

// Installs the palette application-wide, with a style that draws with it.
// Called at launch and after every change of the appearance or the accent.
void applyNativePalette();

} // namespace vantile
