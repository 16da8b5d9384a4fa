#pragma once

class QWidget;

namespace vantile {

// Gives `widget` the pointing-hand cursor while the pointer is over it and the
// arrow once it leaves, whatever cursor it had before (a resize cursor left
// by a divider, say). The cursor is set on the widget, never pushed as an
// application override, so nothing is left to pop. Calling it again on the
// same widget changes nothing; the watcher dies with the widget.
void usePointingHandCursor(QWidget* widget);

} // namespace vantile
