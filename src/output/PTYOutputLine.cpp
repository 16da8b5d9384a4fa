#include "output/PTYOutputLine.h"

namespace vantile {

StyledText PTYOutputLine::displayedLine() const
{
    if (!allowsTextSelection || padToColumns <= 0)
        return attributedLine;
    const auto characters = static_cast<long long>(Unicode::graphemeCount(attributedLine.text()));
    const long long missing = padToColumns - characters;
    if (missing <= 0)
        return attributedLine;
    StyledText padded = attributedLine;
    // The spaces take no colour; a line without a font of its own takes the
    // pad font. Our styled text has one font per line, so the last run's font
    // is the line's.
    if (padded.empty() && padFont)
        padded.setFont(padFont->family, padFont->size);
    padded.append(std::string(std::size_t(missing), ' '), TextStyle{});
    return padded;
}

OutputLineMetrics measureOutputLine(const StyledText& line, int cols)
{
    OutputLineMetrics metrics;
    int lastRow = 0;
    forEachPlacedCluster(line, cols, [&](const PlacedCluster& placed) {
        metrics.hasWide = metrics.hasWide || placed.width > 1;
        metrics.displayWidth = placed.column + placed.width;
        lastRow = placed.row;
        return true;
    });
    metrics.rows = lastRow + 1;
    return metrics;
}

int wrappedRowCount(const StyledText& line, const OutputLineMetrics& metrics, int cols)
{
    if (cols <= 0 || metrics.displayWidth <= cols)
        return 1;
    if (!metrics.hasWide)
        return (metrics.displayWidth + cols - 1) / cols;
    return measureOutputLine(line, cols).rows;
}

} // namespace vantile
