#include "output/LiveLineLayout.h"

#include "output/PTYOutputLine.h"
#include "platform/CellIterator.h"
#include "platform/Unicode.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace vantile::LiveLineLayout {

namespace {

// The clusters the platform's text counts as line breaks (CR LF is one).
bool isNewline(std::string_view cluster)
{
    const auto lead = static_cast<unsigned char>(cluster[0]);
    if (lead < 0x80)
        return lead == '\n' || lead == '\r' || lead == 0x0B || lead == 0x0C;
    const char32_t scalar = Unicode::decodeUtf8(cluster, 0).scalar;
    return scalar == 0x85 || scalar == 0x2028 || scalar == 0x2029;
}

// Whether the text takes at most `limit` cells, a newline counted as one;
// stops counting once past it: a long line need not be walked twice.
bool hasAtMostCells(std::string_view text, std::size_t limit)
{
    // No cluster takes more cells than bytes.
    if (text.size() <= limit)
        return true;
    Unicode::CellIterator it(text);
    std::string_view cluster;
    std::size_t cells = 0;
    while (it.next(cluster)) {
        cells += isNewline(cluster) ? 1 : Unicode::columnWidth(cluster);
        if (cells > limit)
            return false;
    }
    return true;
}

// A line holding a TAB is always cut cell by cell: a TAB covers the cells to
// the next multiple of 8 and stops in the row's last one, so what fits hangs
// on where it stands.
bool hasTab(std::string_view text)
{
    return text.find('\t') != std::string_view::npos;
}

// Rows of the cells the painter gives each cluster, wrapped as it wraps
// them: a wide character that does not fit goes whole to the next row.
std::vector<RowRange> cellRowRanges(std::string_view text, int columns)
{
    const int n = std::max(columns, 1);
    std::vector<RowRange> rows;
    Unicode::CellIterator it(text);
    std::string_view cluster;
    std::size_t start = 0;
    int cell = 0;
    while (it.next(cluster)) {
        const std::size_t begin = std::size_t(cluster.data() - text.data());
        const std::size_t end = begin + cluster.size();
        if (isNewline(cluster)) {
            rows.push_back({start, begin});
            start = end;
            cell = 0;
            continue;
        }
        const int width = cluster[0] == '\t' ? outputTabWidth(cell, n) : int(Unicode::columnWidth(cluster));
        if (cell > 0 && cell + width > n) {
            rows.push_back({start, begin});
            start = begin;
            cell = 0;
        }
        cell += width;
        if (cell >= n) {
            rows.push_back({start, end});
            start = end;
            cell = 0;
        }
    }
    rows.push_back({start, text.size()});
    return rows;
}

// ASCII without the controls that break a line: every byte a cluster.
bool isPlainAscii(std::string_view text)
{
    bool plain = true;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        plain &= byte < 0x80 && (byte < '\n' || byte > '\r');
    }
    return plain;
}

std::vector<RowRange> rowRanges(std::string_view text, int columns)
{
    return hasTab(text) ? cellRowRanges(text, columns) : wrappedRowRanges(text, columns);
}

StyledText slice(const StyledText& line, RowRange range)
{
    StyledText row(line.font());
    row.appendSlice(line, range.begin, range.end);
    return row;
}

} // namespace

int liveDisplayColumns(double outputViewportWidth, double cellWidth, int terminalCols)
{
    // The shell's own width, so that the line wraps where the shell thinks
    // it does and keeps its rows once committed; a pane narrower than the
    // terminal wraps at what fits.
    const double width = outputViewportWidth - 20;
    if (!(width > 0))
        return std::max(terminalCols, 1);
    const double cell = std::max(std::isfinite(cellWidth) ? cellWidth : 1.0, 1.0);
    const double columns = std::floor(width / cell + 1e-6);
    // An infinite width must not overflow the conversion.
    const int fit = std::max(int(std::min(columns, double(std::numeric_limits<int>::max()))), 1);
    return terminalCols > 0 ? std::min(fit, terminalCols) : fit;
}

CursorCell liveCursorPosition(int pendingCursorColumn, int pendingCursorRow, int columns)
{
    const long long n = std::max(columns, 1);
    const long long c = std::max(pendingCursorColumn, 0);
    const long long r = std::max(pendingCursorRow, 0);
    const long long row = std::min<long long>(r + c / n, std::numeric_limits<int>::max());
    return {int(c % n), int(row)};
}

std::vector<RowRange> wrappedRowRanges(std::string_view text, int columns)
{
    const std::size_t n = std::size_t(std::max(columns, 1));
    if (hasAtMostCells(text, n))
        return {RowRange{0, text.size()}};
    if (isPlainAscii(text)) {
        // One cell a byte and no newline: rows of n bytes.
        std::vector<RowRange> rows;
        rows.reserve(text.size() / n + 2);
        for (std::size_t start = 0; start < text.size(); start += n)
            rows.push_back({start, std::min(start + n, text.size())});
        if (text.size() % n == 0)
            rows.push_back({text.size(), text.size()});
        return rows;
    }
    return cellRowRanges(text, columns);
}

std::vector<StyledText> wordWrappedCurrentLineRows(const StyledText& line, int columns)
{
    const std::vector<RowRange> ranges = rowRanges(line.text(), columns);
    std::vector<StyledText> rows;
    if (ranges.size() == 1) {
        rows.push_back(line);
        return rows;
    }
    rows.reserve(ranges.size());
    for (const RowRange& range : ranges)
        rows.push_back(slice(line, range));
    return rows;
}

LiveRows::LiveRows(const StyledText& line, int columns)
    : m_line(&line)
    , m_text(line.text().data())
    , m_textBytes(line.text().size())
    , m_ranges(rowRanges(line.text(), columns))
    , m_cut(m_ranges.size())
{
}

const StyledText& LiveRows::operator[](std::size_t row) const
{
    static const StyledText kEmpty;
    if (m_line->text().data() != m_text || m_line->text().size() != m_textBytes)
        return kEmpty;
    // A line that fits is its own row.
    if (m_ranges.size() == 1)
        return *m_line;
    std::shared_ptr<const StyledText>& cut = m_cut[row];
    if (!cut)
        cut = std::make_shared<const StyledText>(slice(*m_line, m_ranges[row]));
    return *cut;
}

std::optional<LiveLine> liveCurrentLine(const LiveLineInputs& in)
{
    static const StyledText kEmpty;
    const StyledText& line = in.line ? *in.line : kEmpty;
    const auto presence = TerminalCursor::liveCursorPresence(
        {line.empty(), in.isActive, in.isTerminalFocused, in.isRunning, in.isCursorVisible});
    if (line.empty() && !presence)
        return std::nullopt;

    LiveLine live;
    int shownRows = 1;
    if (!line.empty()) {
        const int columns = liveDisplayColumns(in.outputViewportWidth, in.cellWidth, in.terminalCols);
        live.rows = LiveRows(line, columns);
        shownRows = int(live.rows.size());
        if (presence) {
            const CursorCell cell = liveCursorPosition(in.pendingCursorColumn, in.pendingCursorRow, columns);
            // The session counts the cursor in cells, as the rows are cut.
            live.cursor = PlacedCursor{
                QPointF(in.cellWidth * cell.column, in.cellHeight * cell.row), cell,
                TerminalCursor::cursorDrawing(in.cursorStyle, in.cellWidth, in.cellHeight, presence->isVisible)};
            // A cursor just past a full last row sits one row below the text;
            // that row is kept in the live line so the bottom inset does not
            // hide it. A cursor further down is the shell's error, not room to take.
            if (cell.row == shownRows)
                shownRows += 1;
        }
    } else {
        live.cursor = PlacedCursor{QPointF(0, 0), CursorCell{},
                                   TerminalCursor::cursorDrawing(in.cursorStyle, in.cellWidth, in.cellHeight, true)};
    }
    live.height = in.cellHeight * std::max(shownRows, 1);
    return live;
}

} // namespace vantile::LiveLineLayout
