#include "output/PTYOutputLine.h"

#include <algorithm>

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

namespace {

// Printable ASCII alone: every byte is a cluster of one cell, whatever the
// runs, so the walk comes down to arithmetic. Coloured output commits such
// lines with a run per cell, and a walk of them run by run was most of the
// cost of taking a flood's lines into the view.
bool isPrintableASCII(std::string_view text)
{
    unsigned char outside = 0;
    for (const char c : text)
        outside |= static_cast<unsigned char>(static_cast<unsigned char>(c) - 0x20u >= 0x5fu);
    return outside == 0;
}

} // namespace

OutputLineMetrics measureOutputLine(const StyledText& line, int cols)
{
    OutputLineMetrics metrics;
    if (const std::string_view text = line.text(); isPrintableASCII(text)) {
        const int width = static_cast<int>(text.size());
        metrics.displayWidth = width;
        metrics.rows = narrowRowCount(width, cols);
        return metrics;
    }
    int lastRow = 0;
    std::vector<OutputWidthRun> runs;
    forEachPlacedCluster(line, cols, [&](const PlacedCluster& placed) {
        metrics.hasWide = metrics.hasWide || placed.width > 1;
        metrics.displayWidth = placed.column + placed.width;
        lastRow = placed.row;
        if (placed.width > 0) {
            if (!runs.empty() && runs.back().width == placed.width)
                ++runs.back().count;
            else
                runs.push_back({std::uint8_t(placed.width), 1});
        }
        return true;
    });
    metrics.rows = lastRow + 1;
    metrics.hasTab = line.text().find('\t') != std::string::npos;
    if (metrics.hasWide && !metrics.hasTab) {
        runs.shrink_to_fit();
        metrics.widthRuns = std::make_shared<const std::vector<OutputWidthRun>>(std::move(runs));
    }
    return metrics;
}

int wrappedRowCount(const StyledText& line, const OutputLineMetrics& metrics, int cols)
{
    if (cols <= 0)
        return 1;
    if (metrics.hasTab)
        return measureOutputLine(line, cols).rows;
    if (metrics.displayWidth <= cols)
        return 1;
    if (!metrics.hasWide)
        return (metrics.displayWidth + cols - 1) / cols;
    if (!metrics.widthRuns)
        return measureOutputLine(line, cols).rows;
    // The wrapping of forEachPlacedCluster, a run at a time.
    long long row = 0;
    long long cell = 0;
    for (const OutputWidthRun& run : *metrics.widthRuns) {
        const long long w = run.width;
        long long remaining = run.count;
        if (w > cols) {
            // Each alone in its row.
            row += (cell > 0 ? 1 : 0) + remaining - 1;
            cell = w;
            continue;
        }
        const long long fit = std::max(0LL, (cols - cell) / w);
        if (fit >= remaining) {
            cell += remaining * w;
            continue;
        }
        remaining -= fit;
        const long long perRow = cols / w;
        const long long fullRows = (remaining - 1) / perRow;
        row += 1 + fullRows;
        cell = (remaining - fullRows * perRow) * w;
    }
    return int(row + 1);
}

namespace {

struct Placed {
    std::string_view text;
    TextStyle style;
    bool styled = false;
    int cell = 0;
    int width = 0;
    bool operator==(const Placed&) const = default;
};

// The clusters of a one-row line; nothing when it wraps.
std::optional<std::vector<Placed>> placedRow(const StyledText& line, int cols)
{
    std::vector<Placed> placed;
    bool wraps = false;
    forEachPlacedCluster(line, cols, [&](const PlacedCluster& cluster) {
        if (cluster.row > 0) {
            wraps = true;
            return false;
        }
        placed.push_back({std::string_view(line.text()).substr(cluster.offset, cluster.length),
                          cluster.style ? *cluster.style : TextStyle{}, cluster.style != nullptr, cluster.cell,
                          cluster.width});
        return true;
    });
    if (wraps)
        return std::nullopt;
    return placed;
}

int endCell(const std::vector<Placed>& row)
{
    int end = 0;
    for (const Placed& cluster : row)
        end = std::max(end, cluster.cell + cluster.width);
    return end;
}

} // namespace

CellSpan changedCells(const StyledText& before, const StyledText& after, int cols)
{
    if (before == after)
        return {};
    const std::optional<std::vector<Placed>> a = placedRow(before, cols);
    const std::optional<std::vector<Placed>> b = placedRow(after, cols);
    if (!a || !b || !(before.font() == after.font()))
        return {0, kWholeRow};
    std::size_t same = 0;
    while (same < a->size() && same < b->size() && (*a)[same] == (*b)[same])
        ++same;
    const int to = std::max(endCell(*a), endCell(*b));
    // A mark standing alone is drawn over the cell before it.
    int from = to;
    for (const std::vector<Placed>* row : {&*a, &*b})
        if (same < row->size())
            from = std::min(from, (*row)[same].cell - ((*row)[same].width == 0 ? 1 : 0));
    from = std::max(0, std::min(from, same > 0 ? (*a)[same - 1].cell + (*a)[same - 1].width : 0));
    return from < to ? CellSpan{from, to} : CellSpan{};
}

} // namespace vantile
