#pragma once

#include "input/TerminalCellMetrics.h"
#include "input/TerminalGridGeometry.h"
#include "platform/qt/Clock.h"

#include <QFont>
#include <QSizeF>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace vantile {

class PTYSession;

// Keeps a pane's shell at the whole cells that fit its output area. The
// output view reports its area; reports are filtered and debounced so an
// animated resize sends one size once it settles, and the session hears
// only of real grid changes. Main thread only.
class TerminalSizeSync {
public:
    static constexpr std::chrono::milliseconds kDebounce{50};
    // Reports within this distance of the last accepted size, in both
    // directions, are noise from layout rounding.
    static constexpr double kSizeTolerance = 0.5;
    static constexpr double kPadding = 10;

    using GridSize = TerminalCellMetrics::GridSize;
    // Cell width and row height in points; nullopt (or a size not above 0)
    // when the font gives no usable metrics.
    using CellSizeSource = std::function<std::optional<QSizeF>()>;
    // The layout's stored size, used while no usable grid can be computed.
    using StoredSizeSource = std::function<GridSize()>;
    // The pane's session, fetched anew each time; null when it has none.
    using SessionSource = std::function<std::shared_ptr<PTYSession>()>;

    TerminalSizeSync(std::shared_ptr<TerminalGridGeometryBox> geometry, CellSizeSource cellSize,
                     StoredSizeSource storedSize, SessionSource session);
    TerminalSizeSync(const TerminalSizeSync&) = delete;
    TerminalSizeSync& operator=(const TerminalSizeSync&) = delete;

    // A cell source over a font: its cell width and the given row height rule.
    static CellSizeSource fontCellSize(std::function<QFont()> font, std::function<double(const QFont&)> rowHeight);

    // Called at the end of every update, sent or not: the pane hands the
    // output view the size the shell now has.
    void setOnUpdate(std::function<void()> onUpdate) { m_onUpdate = std::move(onUpdate); }

    // The output view's area size, on appearance and on every change.
    void scheduleTerminalResize(QSizeF size);
    // Computes the grid, publishes it, sends it to the session when changed.
    void updateTerminalSize();
    // Sends the grid even when unchanged: after a restart or when the pane's
    // session object changed.
    void forceTerminalSizeSync();

    // What the views show as the shell's size: the grid last sent or, before
    // the first send, the size the session has (the stored size without one).
    std::uint16_t terminalCols() const { return reportedSize().cols; }
    std::uint16_t terminalRows() const { return reportedSize().rows; }
    std::optional<GridSize> lastSentSize() const { return m_lastSent; }
    QSizeF currentGeometrySize() const { return m_currentGeometrySize; }
    bool isResizePending() const { return m_resizeTask.isPending(); }
    const std::shared_ptr<TerminalGridGeometryBox>& geometry() const { return m_geometry; }

private:
    GridSize reportedSize() const;

    std::shared_ptr<TerminalGridGeometryBox> m_geometry;
    CellSizeSource m_cellSize;
    StoredSizeSource m_storedSize;
    SessionSource m_session;
    std::function<void()> m_onUpdate;
    QSizeF m_currentGeometrySize{0, 0};
    // Nothing sent yet: the first computed grid always reaches the session,
    // whatever size the session was created with.
    std::optional<GridSize> m_lastSent;
    TaskHandle m_resizeTask;
};

} // namespace vantile
