/*
 * Both overloads end in TerminalCellMetrics::lineHeight; the one taking a name and size first has
 * TerminalCellMetrics::font build the font.
 */
#include "output/TerminalRowHeight.h"

#include "input/TerminalCellMetrics.h"

namespace vantile {

double terminalRowHeight(const QFont& font)
{
    return TerminalCellMetrics::lineHeight(font);
}

double terminalRowHeight(const QString& fontName, double fontSize)
{
    return terminalRowHeight(TerminalCellMetrics::font(fontName, fontSize));
}

} // namespace vantile
