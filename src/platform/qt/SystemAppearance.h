#pragma once

#include "platform/AccessibilityEnvironment.h"

class QPalette;

namespace vantile::SystemAppearance {

// True for a light system appearance: the lightness of the application
// palette's window colour, unless VANTILE_APPEARANCE=light|dark says otherwise.
// The palette installed through installApplicationPalette is ours, not the
// desktop's: while it is in force the desktop's palette from before counts.
bool isLight();

// Makes `palette` the application palette (menus, dialogs, tooltips and
// scroll bars draw with it) without taking it for the desktop's appearance.
void installApplicationPalette(const QPalette& palette);

// The system's accessibility settings as far as Qt reports them (Qt 6.4
// reports none, so the standard values), overridden by VANTILE_REDUCE_MOTION,
// VANTILE_REDUCE_TRANSPARENCY, VANTILE_BOLD_TEXT and VANTILE_HIGH_CONTRAST
// ("1", "true", "yes" or "on" turn a setting on; "0", "false", "no", "off" off).
AccessibilityEnvironment::Snapshot accessibility();

} // namespace vantile::SystemAppearance
