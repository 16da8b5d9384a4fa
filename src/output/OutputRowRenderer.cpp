#include "output/OutputRowRenderer.h"

#include "input/TerminalCellMetrics.h"
#include "output/OutputComposition.h"
#include "output/OutputRowIdentity.h"
#include "output/OutputRowPainter.h"
#include "output/TerminalCursor.h"
#include "output/TerminalRowHeight.h"
#include "sessions/PTYSession.h"
#include "theme/AppTheme.h"
#include "theme/ThemePreset.h"

#include <QPainter>

#include <algorithm>
#include <climits>
#include <cmath>

namespace vantile {

namespace {

const StyledText& emptyLine()
{
    static const StyledText empty;
    return empty;
}

} // namespace

std::size_t OutputRowRenderer::RowKeyHash::operator()(const RowKey& key) const noexcept
{
    std::size_t seed = hashCombine(std::size_t(key.kind), key.id);
    seed = hashCombine(seed, key.epoch);
    return hashCombine(seed, key.row);
}

OutputRowRenderer::OutputRowRenderer(const PTYSession* session, double contentInset)
    : m_session(session)
    , m_contentInset(contentInset)
{
}

OutputRowRenderer::~OutputRowRenderer() = default;

void OutputRowRenderer::setFont(const QFont& font)
{
    m_font = font;
    m_cellWidth = TerminalCellMetrics::cellWidth(m_font);
    m_rowHeight = terminalRowHeight(m_font);
    m_glyphs = OutputGlyphCache::shared(m_font, m_cellWidth, m_rowHeight);
    m_rowCache.clear();
}

void OutputRowRenderer::setColumns(int columns)
{
    m_columns = columns;
    remeasureAll();
}

// Line metrics

const StyledText* OutputRowRenderer::committedLine(int index) const
{
    if (!m_session || index < 0 || std::size_t(index) >= m_session->lines().size())
        return nullptr;
    return &m_session->lines()[std::size_t(index)];
}

void OutputRowRenderer::dropCommittedRows()
{
    std::erase_if(m_rowCache, [](const auto& entry) { return entry.first.kind == Committed; });
}

void OutputRowRenderer::syncLines()
{
    // A clear starts the session's line ids again at 0: rows cached under
    // the old ids must not stand for the new lines.
    if (!m_session || m_session->outputRoad().lineIDs().empty()) {
        if (!m_lineInfo.empty())
            dropCommittedRows();
        m_lineInfo.clear();
        m_unmeasured = 0;
        m_firstID = 0;
        rebuildPrefix();
        return;
    }
    const auto& ids = m_session->outputRoad().lineIDs();
    const std::int64_t first = ids.front();
    // Ids only grow: a trim drops lines from the front, a commit appends,
    // and lines taken back for a region drop from the back (their ids are
    // not given again). A clear starts again at 0.
    const bool continues = !m_lineInfo.empty() && first >= m_firstID && first <= m_lineInfo.back().id + 1;
    const auto pop = [&](bool front) {
        if (!(front ? m_lineInfo.front() : m_lineInfo.back()).measured)
            --m_unmeasured;
        front ? m_lineInfo.pop_front() : m_lineInfo.pop_back();
    };
    if (!continues) {
        dropCommittedRows();
        m_lineInfo.clear();
        m_unmeasured = 0;
    } else {
        while (!m_lineInfo.empty() && m_lineInfo.front().id < first)
            pop(true);
        // Keep the lines whose ids still stand where they stood.
        std::size_t same = 0;
        while (same < m_lineInfo.size() && same < ids.size() && m_lineInfo[same].id == ids[same])
            ++same;
        while (m_lineInfo.size() > same)
            pop(false);
    }
    while (m_lineInfo.size() < ids.size()) {
        m_lineInfo.push_back(LineInfo{{}, false, ids[m_lineInfo.size()]});
        ++m_unmeasured;
    }
    m_firstID = first;
    if (m_unmeasured > 0) {
        const std::size_t present = std::min(m_session->lines().size(), m_lineInfo.size());
        // New lines are at the back: walk back to the last measured one.
        for (std::size_t i = m_lineInfo.size(); i-- > 0 && m_unmeasured > 0;) {
            LineInfo& info = m_lineInfo[i];
            if (info.measured || i >= present)
                continue;
            info.metrics = measureCommittedLine(i);
            info.measured = true;
            --m_unmeasured;
        }
    }
    rebuildPrefix();
}

void OutputRowRenderer::remeasureAll()
{
    if (!m_session)
        return;
    const auto& lines = m_session->lines();
    for (std::size_t i = 0; i < m_lineInfo.size(); ++i) {
        LineInfo& info = m_lineInfo[i];
        if (!info.measured || i >= lines.size())
            continue;
        // A TAB's width, and so the line's, hangs on where its rows wrap.
        // A line of narrow clusters wraps by arithmetic, styled or not.
        if (info.metrics.hasTab)
            info.metrics = measureOutputLine(lines[i], m_columns);
        else if (!info.metrics.hasWide)
            info.metrics.rows = narrowRowCount(info.metrics.displayWidth, m_columns);
        else
            info.metrics.rows = wrappedRowCount(lines[i], info.metrics, m_columns);
    }
    rebuildPrefix();
}

OutputLineMetrics OutputRowRenderer::measureCommittedLine(std::size_t index) const
{
    // A line the session has not styled yet is left so when its width is
    // known: a flood's lines are mostly never shown.
    if (const std::optional<int> width = m_session->lines().plainWidth(index)) {
        OutputLineMetrics metrics;
        metrics.displayWidth = *width;
        metrics.rows = narrowRowCount(*width, m_columns);
        return metrics;
    }
    return measureOutputLine(m_session->lines()[index], m_columns);
}

void OutputRowRenderer::rebuildPrefix()
{
    m_prefix.resize(m_lineInfo.size() + 1);
    m_prefix[0] = 0;
    for (std::size_t i = 0; i < m_lineInfo.size(); ++i)
        m_prefix[i + 1] = m_prefix[i] + std::max(1, m_lineInfo[i].metrics.rows);
}

int OutputRowRenderer::wrappedRows(int index) const
{
    if (index < 0 || std::size_t(index) >= m_lineInfo.size())
        return 0;
    return std::max(1, m_lineInfo[std::size_t(index)].metrics.rows);
}

std::pair<int, int> OutputRowRenderer::committedLineAt(double contentY) const
{
    const double offset = contentY - m_contentInset;
    if (offset < 0)
        return {-1, 0};
    const int row = int(std::floor(offset / m_rowHeight));
    if (row >= committedRowTotal())
        return {-1, 0};
    const auto next = std::upper_bound(m_prefix.begin(), m_prefix.end(), row);
    const int line = int(next - m_prefix.begin()) - 1;
    return {line, row - m_prefix[std::size_t(line)]};
}

// The live line

int OutputRowRenderer::liveRowCount() const
{
    if (!m_session)
        return 1;
    // An empty line without its cursor keeps one blank row, so the prompt
    // does not make the rows above it jump when it comes back.
    int rows = 1;
    if (const std::size_t inlineRows = m_session->inlineRegion().inlineRegionLines().size(); inlineRows > 0)
        rows = int(inlineRows);
    else if (m_liveLine && m_rowHeight > 0)
        rows = std::max(1, int(std::lround(m_liveLine->height / m_rowHeight)));
    // The screen's rows below the live line are blank, down to its bottom:
    // after a clear the prompt stays on the first row, as on a terminal.
    // Without lines above the screen, the rows stand from the top anyway.
    // Rows are counted as the terminal wraps them: a view of another width
    // (for the moment of a resize) has no screen to fill, nor one that
    // does not know its height yet.
    if (!erasedScreenTopContentY())
        return rows;
    // The screen's top stands at the viewport's: a pane a row or two taller
    // than its terminal shows them blank below, not lines above the screen.
    return std::max(rows, m_viewportRows - m_session->outputRoad().screenRowsAboveLiveLine());
}

std::optional<double> OutputRowRenderer::erasedScreenTopContentY() const
{
    if (!m_session)
        return std::nullopt;
    const int above = m_session->outputRoad().screenRowsAboveLiveLine();
    if (above < 0 || committedRowTotal() <= above || m_columns != int(m_session->currentTermCols()))
        return std::nullopt;
    return liveTopContentY() - above * m_rowHeight;
}

bool OutputRowRenderer::layoutLiveLine(const LiveLineContext& context)
{
    const int rowsBefore = liveRowCount();
    m_liveLine.reset();
    m_liveRowPaints.clear();
    if (m_session && m_glyphs) {
        const PTYSession& s = *m_session;
        LiveLineLayout::LiveLineInputs in;
        in.line = &s.currentLine();
        in.pendingCursorColumn = s.outputRoad().pendingCursorColumn();
        in.pendingCursorRow = s.outputRoad().pendingCursorRow();
        // Over rows redrawn in place the cursor stands on the region's row,
        // shaped and blinking as on the live line.
        const std::vector<StyledText>& region = s.inlineRegion().inlineRegionLines();
        if (!region.empty()) {
            in.line = &region[std::size_t(std::clamp(s.outputRoad().pendingCursorRow(), 0, int(region.size()) - 1))];
            in.pendingCursorRow = 0;
        }
        in.cursorStyle = s.cursorStyle();
        in.isCursorVisible = s.isCursorVisible();
        in.isRunning = s.isRunning();
        in.isActive = context.isActive;
        in.isTerminalFocused = context.isTerminalFocused;
        in.outputViewportWidth = context.viewportWidth;
        in.terminalCols = context.terminalCols;
        in.cellWidth = m_cellWidth;
        in.cellHeight = m_rowHeight;
        m_liveLine = LiveLineLayout::liveCurrentLine(in);
        // Glyphs are built for the rows painted: a long live line (a screen
        // redrawn over and over) shows only its last rows.
        if (m_liveLine)
            m_liveRowPaints.resize(m_liveLine->rows.size());
    }
    m_previousLiveRow = std::move(m_laidOutLiveRow);
    m_laidOutLiveRow.reset();
    if (m_liveLine && m_liveLine->rows.size() == 1)
        m_laidOutLiveRow = m_liveLine->rows[0];
    return liveRowCount() != rowsBefore;
}

std::optional<CellSpan> OutputRowRenderer::liveRowChange() const
{
    if (!m_previousLiveRow || !m_laidOutLiveRow)
        return std::nullopt;
    return changedCells(*m_previousLiveRow, *m_laidOutLiveRow, m_columns);
}

const OutputRowPaint& OutputRowRenderer::liveRowPaint(std::size_t row)
{
    std::shared_ptr<OutputRowPaint>& paint = m_liveRowPaints[row];
    if (!paint) {
        // Wrapped, not cut, at the width: a TAB stops in the last cell.
        std::vector<OutputRowPaint> built = buildOutputRows(*m_glyphs, m_liveLine->rows[row], m_columns, 0, 0, 0);
        paint = std::make_shared<OutputRowPaint>(built.empty() ? OutputRowPaint{} : std::move(built.front()));
    }
    return *paint;
}

double OutputRowRenderer::altScreenTopContentY() const
{
    // The screen keeps an inset of its own below the scrollback, so that at
    // the bottom no part of a scrollback row shows above the screen.
    const auto scrollback = double(m_session->altScreen().screenBufferScrollbackLines().size());
    return m_contentInset + scrollback * m_rowHeight + (scrollback > 0 ? m_contentInset : 0);
}

QRectF OutputRowRenderer::cursorViewportRect(double scrollY) const
{
    if (!m_liveLine || !m_liveLine->cursor || !m_session || m_session->isAlternateScreen())
        return {};
    const LiveLineLayout::PlacedCursor& cursor = *m_liveLine->cursor;
    const std::size_t regionRows = m_session->inlineRegion().inlineRegionLines().size();
    const double regionTop = regionRows == 0
        ? 0.0
        : std::clamp(m_session->outputRoad().pendingCursorRow(), 0, int(regionRows) - 1) * m_rowHeight;
    const QPointF origin(m_contentInset + cursor.origin.x(),
                         liveTopContentY() + regionTop - scrollY + cursor.origin.y());
    return cursor.drawing.rect.translated(origin);
}

// Rows on view and their cache

std::vector<OutputRowRenderer::VisibleRow> OutputRowRenderer::visibleRows(double top, double bottom,
                                                                          bool alternateScreen) const
{
    std::vector<VisibleRow> rows;
    const double h = m_rowHeight;
    const double inset = m_contentInset;
    auto rowRange = [&](int total, double origin) {
        const int first = std::max(0, int(std::floor((top - origin) / h)));
        const int last = std::min(total - 1, int(std::floor((bottom - origin) / h)));
        return std::pair(first, last);
    };
    if (alternateScreen) {
        const auto scrollback = int(m_session->altScreen().screenBufferScrollbackLines().size());
        const auto screen = int(m_session->altScreen().screenBufferLines().size());
        const auto [first, last] = rowRange(scrollback, inset);
        for (int r = first; r <= last; ++r)
            rows.push_back({AltScrollback, r, -1, 0, inset + r * h});
        const double screenTop = altScreenTopContentY();
        const auto [firstRow, lastRow] = rowRange(screen, screenTop);
        for (int r = firstRow; r <= lastRow; ++r)
            rows.push_back({AltScreen, r, -1, 0, screenTop + r * h});
        return rows;
    }
    const int committed = committedRowTotal();
    const int live = liveRowCount();
    const int inlineRows = m_session ? int(m_session->inlineRegion().inlineRegionLines().size()) : 0;
    const auto [first, last] = rowRange(committed + live, inset);
    std::size_t line = 0;
    if (first < committed)
        line = std::size_t(std::upper_bound(m_prefix.begin(), m_prefix.end(), first) - m_prefix.begin() - 1);
    for (int r = first; r <= last; ++r) {
        if (r < committed) {
            while (m_prefix[line + 1] <= r)
                ++line;
            rows.push_back({Committed, m_lineInfo[line].id, int(line), r - m_prefix[line], inset + r * h});
        } else {
            // Below a region's rows the screen's blank rows stand as rows of
            // nothing.
            const int id = r - committed;
            rows.push_back({inlineRows > 0 && id < inlineRows ? InlineRow : LiveRow, id, -1, 0, inset + r * h});
        }
    }
    return rows;
}

void OutputRowRenderer::invalidateRows()
{
    std::erase_if(m_rowCache,
                  [](const auto& entry) { return entry.first.kind != AltScrollback && entry.first.kind != AltScreen; });
}

const OutputRowPaint& OutputRowRenderer::rowPaint(const VisibleRow& row, const Frame& frame)
{
    static const OutputRowPaint kEmpty;
    const StyledText* value = nullptr;
    RowKey key{row.kind, row.id, 0, row.row};
    switch (row.kind) {
    case Committed: key.epoch = frame.epoch; break;
    case AltScrollback: value = &m_session->altScreen().screenBufferScrollbackLines()[std::size_t(row.id)]; break;
    case AltScreen: value = &m_session->altScreen().screenBufferLines()[std::size_t(row.id)]; break;
    case InlineRow:
        key.epoch = frame.epoch;
        value = &m_session->inlineRegion().inlineRegionLines()[std::size_t(row.id)];
        break;
    case LiveRow:
        // Built when the live line changes.
        if (row.id >= 0 && std::size_t(row.id) < m_liveRowPaints.size())
            return liveRowPaint(std::size_t(row.id));
        return kEmpty;
    default: return kEmpty;
    }
    auto found = m_rowCache.find(key);
    if (found != m_rowCache.end() && (!value || found->second.value == *value)) {
        found->second.lastUsed = m_paintGeneration;
        return *found->second.paint;
    }
    if (row.kind == Committed) {
        // Every missing row of the line that is on screen, in one walk.
        const StyledText* line = committedLine(row.lineIndex);
        const int lastRow = std::min(wrappedRows(row.lineIndex) - 1,
                                     row.row + int(std::ceil(frame.viewportSize.height() / m_rowHeight)) + 1);
        std::vector<OutputRowPaint> built = buildOutputRows(*m_glyphs, line ? *line : emptyLine(), m_columns, 0,
                                                            row.row, lastRow);
        for (std::size_t i = 0; i < built.size(); ++i) {
            RowKey other = key;
            other.row = row.row + int(i);
            CachedRow& entry = m_rowCache[other];
            entry.paint = std::make_shared<OutputRowPaint>(std::move(built[i]));
            entry.lastUsed = m_paintGeneration;
        }
        return *m_rowCache[key].paint;
    }
    // The grid gives blank cells the screen's own background, which the
    // area's fill already shows.
    const bool alternate = row.kind == AltScrollback || row.kind == AltScreen;
    std::vector<OutputRowPaint> built = buildOutputRows(
        *m_glyphs, *value, 0, m_columns, 0, 0,
        alternate ? std::optional<Color>(AppTheme::alternateScreenBackground) : std::nullopt);
    CachedRow& entry = m_rowCache[key];
    entry.paint = std::make_shared<OutputRowPaint>(std::move(built.front()));
    entry.value = *value;
    entry.lastUsed = m_paintGeneration;
    return *entry.paint;
}

void OutputRowRenderer::evictRows()
{
    // Keep what is on screen and a margin around it.
    const std::size_t limit = m_visibleRowCount * 2 + 32;
    if (m_rowCache.size() <= limit)
        return;
    const std::uint64_t generation = m_paintGeneration;
    std::erase_if(m_rowCache, [generation](const auto& entry) { return entry.second.lastUsed + 2 < generation; });
    if (m_rowCache.size() > limit)
        std::erase_if(m_rowCache, [generation](const auto& entry) { return entry.second.lastUsed != generation; });
}

// Painting

void OutputRowRenderer::paint(QPainter& painter, const QRectF& area, const Frame& frame)
{
    // Full-screen programs draw on black in every appearance, edge to edge.
    const bool alternate = frame.alternateScreen;
    QColor background = toQColor(alternate ? AppTheme::alternateScreenBackground : AppTheme::terminalBackground());
    if (frame.opacity < 0.99)
        background.setAlphaF(float(frame.opacity));
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.fillRect(area, background);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);

    const double width = frame.viewportSize.width();
    const QRectF rowArea(m_contentInset, 0, std::max(0.0, width - 2 * m_contentInset), frame.viewportSize.height());
    painter.setClipRect(rowArea.intersected(area));
    const double scroll = frame.scrollY;
    double top = scroll + area.top();
    // The scrollback's last row would peek into the top inset above an
    // erased screen's first row; a terminal shows nothing there.
    if (const std::optional<double> screenTop = erasedScreenTopContentY(); screenTop && frame.atBottom && !alternate)
        top = std::max(top, *screenTop);
    const std::vector<VisibleRow> rows = visibleRows(top, scroll + area.bottom(), alternate);
    const bool hasSelection = frame.selection && frame.selection->has_value();
    static const std::string kNoQuery;
    static const std::unordered_set<int> kNoMatches;
    const std::string& query = frame.searchQuery ? *frame.searchQuery : kNoQuery;
    const std::unordered_set<int>& matches = frame.searchMatches ? *frame.searchMatches : kNoMatches;
    const std::unordered_set<int>& regionMatches = frame.searchRegionMatches ? *frame.searchRegionMatches : kNoMatches;
    ++m_paintGeneration;
    for (const VisibleRow& row : rows) {
        const OutputRowPaint& paint = rowPaint(row, frame);
        const QPointF origin(m_contentInset, row.top - scroll);
        // A screen redrawn in place (top, a pager) is searched as the lines
        // are, row by row.
        const bool dimmed = (row.kind == Committed
                             && !isOutputLineHighlighted(row.lineIndex, frame.showSearch, query, matches))
            || (row.kind == InlineRow
                && !isOutputLineHighlighted(int(row.id), frame.showSearch, query, regionMatches));
        if (dimmed)
            painter.setOpacity(kDimmedLineOpacity);
        paintOutputRow(painter, paint, origin, *m_glyphs);
        if (dimmed)
            painter.setOpacity(1);
        if (hasSelection && (row.kind == Committed || row.kind == LiveRow || row.kind == InlineRow))
            paintSelection(painter, row, paint, origin, frame);
    }
    const QRectF cursor = cursorViewportRect(scroll);
    if (!cursor.isEmpty() && cursor.intersects(area)) {
        const QColor fill = TerminalCursor::fillColor(
            m_liveLine->cursor->drawing, toQColor(vantile::accent(AppTheme::currentPreset())), frame.cursorBlinkOn);
        if (fill.alpha() > 0) {
            painter.fillRect(cursor, fill);
            paintCharacterUnderCursor(painter, cursor, frame);
        }
    }
    m_visibleRowCount = rows.size();
    evictRows();
}

void OutputRowRenderer::paintCharacterUnderCursor(QPainter& painter, const QRectF& cursor, const Frame& frame)
{
    // A block shows its character inverse, in the terminal's background, as
    // strongly as the block itself shows in its blink.
    const LiveLineLayout::PlacedCursor& placed = *m_liveLine->cursor;
    if (TerminalCursor::shapeForStyle(m_session->cursorStyle()).shape != TerminalCursor::Shape::Block)
        return;
    const auto row = std::size_t(std::max(0, placed.cell.row));
    if (row >= m_liveRowPaints.size())
        return;
    const double opacity = TerminalCursor::drawnOpacity(placed.drawing, frame.cursorBlinkOn);
    if (opacity <= 0)
        return;
    painter.save();
    painter.setClipRect(cursor, Qt::IntersectClip);
    painter.setOpacity(opacity);
    const QPointF origin(m_contentInset, liveTopContentY() - frame.scrollY + double(row) * m_rowHeight);
    paintOutputRowInk(painter, liveRowPaint(row), origin, *m_glyphs, toQColor(AppTheme::terminalBackground()));
    painter.restore();
}

void OutputRowRenderer::paintSelection(QPainter& painter, const VisibleRow& row, const OutputRowPaint& paint,
                                       QPointF origin, const Frame& frame)
{
    const OutputSelectionRange& selection = **frame.selection;
    const OutputSelectionPoint start = selection.start();
    const OutputSelectionPoint end = selection.end();
    // A region's rows are selected as the live line's rows are: they stand
    // in its place.
    const OutputRowKind kind = row.kind == LiveRow || row.kind == InlineRow ? OutputRowKind::Live
                                                                            : OutputRowKind::Committed;
    const OutputSelectionPoint rowStart0{kind, row.id, 0};
    const OutputSelectionPoint rowEnd0{kind, row.id, INT_MAX};
    if (rowEnd0 < start || end < rowStart0 || selection.isEmpty())
        return;
    const bool startsHere = start.kind == kind && start.line == row.id;
    const bool endsHere = end.kind == kind && end.line == row.id;
    const int from = startsHere ? start.column : INT_MIN;
    const int to = endsHere ? end.column : INT_MAX;
    const int rowStart = paint.startColumn;
    const int rowEnd = paint.endColumn;
    const double left = std::max(0, from == INT_MIN ? 0 : from - rowStart) * m_cellWidth;
    // A selection going on past the row's text covers the rest of the row.
    const double right = to > rowEnd ? m_columns * m_cellWidth : double(std::max(0, to - rowStart)) * m_cellWidth;
    if (right <= left)
        return;
    painter.fillRect(QRectF(origin.x() + left, origin.y(), right - left, m_rowHeight), frame.selectionColor);
}

} // namespace vantile
