/*
 * Turns the output area's size in points into whole columns and rows for the pane's session. Area
 * reports are filtered and delayed, then one update computes the grid, writes it to the shared
 * geometry box and sends it if it differs from the last one sent. A forced sync skips the delay
 * and forgets the last sent grid, so the same update path sends again.
 */
#include "grid/TerminalSizeSync.h"

#include "sessions/PTYSession.h"

#include <cmath>

namespace vantile {

// A null box is replaced by a new one, so updates can write through m_geometry unchecked.
TerminalSizeSync::TerminalSizeSync(std::shared_ptr<TerminalGridGeometryBox> geometry, CellSizeSource cellSize,
                                   StoredSizeSource storedSize, SessionSource session)
    : m_geometry(geometry ? std::move(geometry) : std::make_shared<TerminalGridGeometryBox>())
    , m_cellSize(std::move(cellSize))
    , m_storedSize(std::move(storedSize))
    , m_session(std::move(session))
{
}

TerminalSizeSync::CellSizeSource TerminalSizeSync::fontCellSize(std::function<QFont()> font,
                                                                std::function<double(const QFont&)> rowHeight)
{
    // Both functions must be set. The font is asked for on each call, so a changed font counts
    // from the next update.
    return [font = std::move(font), rowHeight = std::move(rowHeight)]() -> std::optional<QSizeF> {
        const QFont f = font();
        return QSizeF(TerminalCellMetrics::cellWidth(f), rowHeight(f));
    };
}

void TerminalSizeSync::scheduleTerminalResize(QSizeF size)
{
    // The negated form also turns away NaN, which a plain <= 0 test would let through.
    if (!(size.width() > 0) || !(size.height() > 0))
        return;
    // Measured from the last accepted size, so slow drift still adds up: after 100, a width of
    // 100.4 is dropped but 100.8 is accepted.
    if (std::abs(size.width() - m_currentGeometrySize.width()) <= kSizeTolerance
        && std::abs(size.height() - m_currentGeometrySize.height()) <= kSizeTolerance)
        return;
    m_currentGeometrySize = size;
    // The handle cancels the task when this object goes, so `this` is safe.
    m_resizeTask = Clock::shared().schedule(kDebounce, [this] { updateTerminalSize(); });
}

void TerminalSizeSync::updateTerminalSize()
{
    const std::optional<QSizeF> cell = m_cellSize ? m_cellSize() : std::nullopt;
    const bool usableCell = cell && std::isfinite(cell->width()) && std::isfinite(cell->height()) && cell->width() > 0
        && cell->height() > 0;
    const bool hasArea = m_currentGeometrySize.width() > 0 && m_currentGeometrySize.height() > 0;

    GridSize grid;
    if (usableCell && hasArea)
        grid = TerminalCellMetrics::gridSize(m_currentGeometrySize, *cell, kPadding);
    else if (m_storedSize)
        grid = m_storedSize();
    // One zero discards both dimensions: a stored 120 by 0 becomes the minimum grid.
    if (grid.cols == 0 || grid.rows == 0)
        grid = GridSize{TerminalCellMetrics::kMinCols, TerminalCellMetrics::kMinRows};

    // Published on every call; a cell size the font could not give keeps the
    // last one, so mapping a point to a cell never divides by zero.
    TerminalGridGeometry& g = m_geometry->geometry;
    if (usableCell) {
        g.cellWidth = cell->width();
        g.cellHeight = cell->height();
    }
    g.cols = grid.cols;
    g.rows = grid.rows;
    g.contentInset = kPadding;

    // An empty m_lastSent differs from every grid, so the first update and a forced one get
    // through.
    if (m_lastSent != grid) {
        // Without a session nothing counts as sent: the one the pane gets
        // next still hears the grid.
        if (auto session = m_session ? m_session() : nullptr) {
            m_lastSent = grid;
            session->setWindowSize(grid.rows, grid.cols);
        }
    }
    if (m_onUpdate)
        m_onUpdate();
}

void TerminalSizeSync::forceTerminalSizeSync()
{
    // The update below already uses the newest accepted size, so the waiting task would only
    // repeat it.
    m_resizeTask.cancel();
    m_lastSent.reset();
    updateTerminalSize();
}

TerminalSizeSync::GridSize TerminalSizeSync::reportedSize() const
{
    if (m_lastSent)
        return *m_lastSent;
    if (auto session = m_session ? m_session() : nullptr)
        return GridSize{session->currentTermCols(), session->currentTermRows()};
    if (m_storedSize) {
        const GridSize stored = m_storedSize();
        if (stored.cols > 0 && stored.rows > 0)
            return stored;
    }
    return GridSize{TerminalCellMetrics::kMinCols, TerminalCellMetrics::kMinRows};
}

} // namespace vantile
