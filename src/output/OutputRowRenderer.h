#pragma once

#include "output/LiveLineLayout.h"
#include "output/OutputSelection.h"
#include "output/PTYOutputLine.h"

#include <QColor>
#include <QFont>
#include <QRectF>
#include <QSizeF>

#include <algorithm>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

class QPainter;

namespace vantile {

class OutputGlyphCache;
class PTYSession;
struct OutputRowPaint;

// The rows of an output view and how a frame of them is painted: the
// session's committed lines wrapped at the row area's width (measured once
// per line, rewrapped on a width change), the live line or the rows redrawn
// in place below them, or the alternate screen under its scrollback. Glyph
// rows are built on first sight and cached, committed ones by line id and
// epoch; the cache keeps about twice what is on screen.
class OutputRowRenderer {
public:
    enum RowKind : int { Committed = 0, AltScrollback = 2, AltScreen = 3, InlineRow = 4, LiveRow = 5 };
    // One visible row as laid out now.
    struct VisibleRow {
        int kind = 0;
        std::int64_t id = 0;
        int lineIndex = -1;
        int row = 0;
        double top = 0; // content y
    };
    // What a frame shows beside the rows themselves.
    struct Frame {
        bool alternateScreen = false;
        double scrollY = 0;
        QSizeF viewportSize;
        double opacity = 1;
        // Committed and in-place rows are cached under this epoch.
        std::int64_t epoch = 0;
        // Lines without the query fade while the find bar shows one.
        bool showSearch = false;
        const std::string* searchQuery = nullptr;
        const std::unordered_set<int>* searchMatches = nullptr;
        // The same for the rows of a screen redrawn in place, by row.
        const std::unordered_set<int>* searchRegionMatches = nullptr;
        const std::optional<OutputSelectionRange>* selection = nullptr;
        QColor selectionColor;
        bool cursorBlinkOn = true;
        // Scrolled to the bottom: an erased screen shows from its top row.
        bool atBottom = false;
    };

    // `contentInset` is the margin around the rows in content coordinates.
    OutputRowRenderer(const PTYSession* session, double contentInset);
    ~OutputRowRenderer();

    // The terminal font: cell size and glyphs. Drops every cached row.
    void setFont(const QFont& font);
    const QFont& font() const { return m_font; }
    double cellWidth() const { return m_cellWidth; }
    double rowHeight() const { return m_rowHeight; }
    // Where committed lines wrap; every line is measured again.
    void setColumns(int columns);
    int columns() const { return m_columns; }

    // Follows the session's committed lines: a trim drops from the front, a
    // commit appends, anything else starts over.
    void syncLines();
    std::size_t lineCount() const { return m_lineInfo.size(); }
    // How many of the lines held have ids below `id`: those a trim drops.
    std::size_t linesBefore(std::int64_t id) const
    {
        return std::size_t(std::partition_point(m_lineInfo.begin(), m_lineInfo.end(),
                                                [id](const LineInfo& line) { return line.id < id; })
                           - m_lineInfo.begin());
    }
    // The session's id of the first committed line.
    std::int64_t firstID() const { return m_firstID; }
    const OutputLineMetrics& lineMetrics(std::size_t index) const { return m_lineInfo[index].metrics; }
    const StyledText* committedLine(int index) const;
    // What measureOutputLine() finds of a committed line.
    OutputLineMetrics measureCommittedLine(std::size_t index) const;
    // Wrapped rows of the committed line at an index.
    int wrappedRows(int index) const;
    int committedRowTotal() const { return m_prefix.empty() ? 0 : m_prefix.back(); }
    // Whole rows the viewport holds below its top inset: the blank rows
    // below the live line fill the screen down to no further than the
    // pane's bottom.
    void setViewportRows(int rows) { m_viewportRows = std::max(rows, 0); }
    // Content y of the screen's top row while the view stands in for an
    // erased screen's blank rows (see liveRowCount); none otherwise. At the
    // bottom the view puts this row at its top inset, as the terminal's
    // first row, with nothing of the scrollback above it.
    std::optional<double> erasedScreenTopContentY() const;
    // Wrapped rows above the committed line at an index (all of them for an
    // index past the last).
    int rowsBeforeLine(std::size_t index) const { return m_prefix[std::min(index, m_prefix.size() - 1)]; }
    // The committed line under a content y and the wrapped row in it; -1
    // when the y is not on a committed line.
    std::pair<int, int> committedLineAt(double contentY) const;

    // Lays the live line out afresh; true when its height changed.
    struct LiveLineContext {
        bool isActive = true;
        bool isTerminalFocused = true;
        double viewportWidth = 0;
        std::uint16_t terminalCols = 80;
    };
    bool layoutLiveLine(const LiveLineContext& context);
    const std::optional<LiveLineLayout::LiveLine>& liveLine() const { return m_liveLine; }
    // The cells of the live line's row that the last layout changed, when the
    // line was one row before and after it (a prompt being typed at); none
    // when the change is not known to stay in one row.
    std::optional<CellSpan> liveRowChange() const;
    int liveRowCount() const;
    // Content y of the first live row.
    double liveTopContentY() const { return m_contentInset + committedRowTotal() * m_rowHeight; }
    // Content y of the alternate screen's first row.
    double altScreenTopContentY() const;
    // The cursor's rectangle in viewport coordinates (empty when none).
    QRectF cursorViewportRect(double scrollY) const;

    std::vector<VisibleRow> visibleRows(double top, double bottom, bool alternateScreen) const;

    // Every committed, in-place and live row gets a new identity.
    void invalidateRows();
    void clearCache() { m_rowCache.clear(); }
    std::size_t cachedRowCount() const { return m_rowCache.size(); }

    // Paints the part `area` of the viewport.
    void paint(QPainter& painter, const QRectF& area, const Frame& frame);

private:
    struct LineInfo {
        OutputLineMetrics metrics;
        bool measured = false;
        std::int64_t id = 0;
    };
    // A row in the cache: committed rows by (line id, epoch, wrapped row),
    // the others by index and compared by value.
    struct RowKey {
        int kind = 0;
        std::int64_t id = 0;
        std::int64_t epoch = 0;
        int row = 0;
        bool operator==(const RowKey&) const = default;
    };
    struct RowKeyHash {
        std::size_t operator()(const RowKey& key) const noexcept;
    };
    struct CachedRow {
        std::shared_ptr<OutputRowPaint> paint;
        StyledText value; // rows compared by value
        std::uint64_t lastUsed = 0;
    };

    void remeasureAll();
    void rebuildPrefix();
    void dropCommittedRows();
    const OutputRowPaint& rowPaint(const VisibleRow& row, const Frame& frame);
    void paintCharacterUnderCursor(QPainter& painter, const QRectF& cursor, const Frame& frame);
    void paintSelection(QPainter& painter, const VisibleRow& row, const OutputRowPaint& paint, QPointF origin,
                        const Frame& frame);
    void evictRows();
    const OutputRowPaint& liveRowPaint(std::size_t row);

    const PTYSession* m_session;
    double m_contentInset;
    QFont m_font;
    double m_cellWidth = 8;
    double m_rowHeight = 16;
    int m_columns = 80;
    std::shared_ptr<OutputGlyphCache> m_glyphs;

    // Per committed line, parallel to the session's lineIDs.
    std::deque<LineInfo> m_lineInfo;
    std::int64_t m_firstID = 0;
    int m_viewportRows = 0;
    std::size_t m_unmeasured = 0;
    std::vector<int> m_prefix; // wrapped rows before each line; back() is the total

    std::optional<LiveLineLayout::LiveLine> m_liveLine;
    // The live line's only row as laid out last and the time before.
    std::optional<StyledText> m_laidOutLiveRow;
    std::optional<StyledText> m_previousLiveRow;
    // Per live row, built when first painted after a change.
    std::vector<std::shared_ptr<OutputRowPaint>> m_liveRowPaints;

    std::unordered_map<RowKey, CachedRow, RowKeyHash> m_rowCache;
    std::uint64_t m_paintGeneration = 0;
    std::size_t m_visibleRowCount = 0;
};

} // namespace vantile
