#pragma once

#include <QString>

class QFont;

namespace vantile {

// The height of every terminal row, in points: the larger of the font's
// ascent + descent + leading and 1.2 times its size, rounded up, at least 1.
// The output view lays its rows out with it and the pane sizes the
// pseudo-terminal by it, so both must come from here.
double terminalRowHeight(const QFont& font);
double terminalRowHeight(const QString& fontName, double fontSize);

} // namespace vantile
