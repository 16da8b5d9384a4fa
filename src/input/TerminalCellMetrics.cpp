/*
 * Chooses the terminal font, measures one character cell from it and divides an area into whole
 * cells. Font metrics can be zero or not finite, so each measurement has fallbacks that end in a
 * positive number. The grid size is bounded last, which also covers a zero cell size.
 */
#include "input/TerminalCellMetrics.h"

#include "platform/qt/Fonts.h"

#include <QFontDatabase>
#include <QFontMetricsF>

#include <algorithm>
#include <cmath>

namespace vantile {

namespace {

std::uint16_t clampedCount(double value, std::uint16_t lowest)
{
    // Both tests come before the cast, because converting NaN or an out-of-range double to an
    // integer is undefined. NaN and infinity give the maximum, negative values the minimum.
    if (std::isnan(value) || value >= TerminalCellMetrics::kMaxCells)
        return TerminalCellMetrics::kMaxCells;
    if (value < lowest)
        return lowest;
    return std::uint16_t(value);
}

} // namespace

QString TerminalCellMetrics::monospacedFamily()
{
    return Fonts::monospacedFamily();
}

QFont TerminalCellMetrics::font(const QString& name, double size)
{
    const bool monospaced = name == QLatin1String("SF Mono") || !QFontDatabase::hasFamily(name);
    QFont font(monospaced ? monospacedFamily() : name);
    if (monospaced) {
        font.setStyleHint(QFont::TypeWriter);
        font.setFixedPitch(true);
    }
    font.setWeight(QFont::Normal);
    // An unusable size is skipped, leaving the size the QFont was constructed with.
    if (std::isfinite(size) && size > 0)
        font.setPointSizeF(Fonts::qtPointSize(size));
    return font;
}

double TerminalCellMetrics::pointSize(const QFont& font)
{
    return Fonts::points(font);
}

double TerminalCellMetrics::cellWidth(const QFont& font)
{
    const QFontMetricsF metrics(font);
    // The single-character advance counts only if the font itself has an M. Otherwise the string
    // is measured below, which can draw on a substitute font.
    if (metrics.inFontUcs4(U'M')) {
        const double advance = metrics.horizontalAdvance(QChar(u'M'));
        if (std::isfinite(advance) && advance > 0)
            return advance;
    }
    const double drawn = metrics.horizontalAdvance(QStringLiteral("M"));
    if (std::isfinite(drawn) && drawn > 0)
        return drawn;
    // Last resort, a typical monospaced proportion: 13 points give 7.8.
    const double guess = 0.6 * pointSize(font);
    return std::isfinite(guess) && guess > 1 ? guess : 1;
}

double TerminalCellMetrics::lineHeight(const QFont& font)
{
    const QFontMetricsF metrics(font);
    // Qt's descent is positive: ascender − descender + leading becomes a sum.
    const double fromFont = std::ceil(metrics.ascent() + metrics.descent() + metrics.leading());
    const double fromSize = std::ceil(1.2 * pointSize(font));
    double height = 1;
    // The larger usable value wins: at 12 points the size gives ceil(14.4) = 15, so a font
    // reporting 14 still gets 15.
    for (double candidate : {fromFont, fromSize}) {
        if (std::isfinite(candidate))
            height = std::max(height, candidate);
    }
    return height;
}

TerminalCellMetrics::GridSize TerminalCellMetrics::gridSize(QSizeF area, QSizeF cellSize, double padding)
{
    // Padding is taken off both sides, and a partial cell is dropped: width 830, padding 10 and
    // cell width 8 give floor(806 / 8) = 100 columns.
    const double cols = std::floor((area.width() - 2 * padding - 4) / cellSize.width());
    const double rows = std::floor((area.height() - 2 * padding - 4) / cellSize.height());
    return GridSize{clampedCount(cols, kMinCols), clampedCount(rows, kMinRows)};
}

} // namespace vantile
