#pragma once

#include "grid/ResizableSplitView.h"
#include "model/LayoutType.h"
#include "platform/qt/Motion.h"

#include <QPointer>
#include <QScrollArea>
#include <QUuid>
#include <QWidget>

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <vector>

namespace vantile {

class AppState;

// The panes of the current layout, arranged as the layout says: rows of
// panes in resizable splits where they fit, a scrolling grid of rows with a
// usable minimum height where they do not, and for large custom grids a lazy
// grid that makes a row's panes only when the row comes near the visible part.
// Everything is read from the store; pane views are kept by pane id while the
// layout stays (a pane added or closed leaves the others' views alone), and a
// layout change starts every pane's view afresh (the sessions stay with the
// session manager under the pane ids).
class TerminalGridView : public QWidget {
    Q_OBJECT
public:
    // Makes the view of one pane; empty: the program's pane view.
    using PaneFactory = std::function<QWidget*(const QUuid& paneID, QWidget* parent)>;

    static constexpr double kCollapsedSize = 34;
    static constexpr double kMinPaneSize = 100;
    static constexpr double kDividerThickness = 6;
    static constexpr double kMinRowHeight = 240;
    static constexpr double kMinColumnWidth = 240;
    static constexpr double kMinScrollingRowWidth = 300;
    static constexpr double kScrollingRowShare = 0.5;
    static constexpr int kLazyGridCells = 12;

    explicit TerminalGridView(std::shared_ptr<AppState> state, PaneFactory makePane = {}, QWidget* parent = nullptr);
    ~TerminalGridView() override;

    // Panes side by side in one row of the layout (the custom grid's columns,
    // at least 1).
    static int panesPerRow(LayoutType layout, int customColumns);
    // Bottom for a pane in the last row of a grid of more than one row, else
    // top. Rows are counted with the layout's panes per row, also where all
    // panes stand in one scrolling row.
    static Qt::Alignment collapseAlignment(int paneIndex, int paneCount, int panesPerRow);

    // What is shown now.
    enum class Mode { empty, split, scrollingGrid, customSplit, lazyGrid };
    Mode mode() const { return m_mode; }
    // The view of a pane while it exists (its row may not be built yet).
    QWidget* paneView(const QUuid& id) const;
    // The pane views that exist now, by pane id.
    std::vector<QUuid> builtPaneIDs() const;
    // The outer vertical scroll area of the scrolling and custom grids, or null.
    QScrollArea* verticalScrollArea() const { return m_verticalScroll; }
    // The vertical split over the rows, or null (the lazy grid has none).
    ResizableSplitView* rowSplit() const { return m_rowSplit; }
    // The widget of the empty state while no pane exists, or null.
    QWidget* emptyState() const { return m_emptyState; }
    // Rebuilds at once what a change of the model scheduled.
    void rebuildNow();
    // Scrolls the scrolling grids (the rows, and a row wider than the view)
    // so that the active pane's card is in sight; the scroll shows the
    // indicator, which tells that there is more beside it.
    void revealActivePane();

signals:
    // After every rebuild of the arrangement.
    void arrangementRebuilt();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    class LazyRows;
    friend class LazyRows;

    void scheduleRebuild();
    void rebuild();
    // Pane weights size the rows' splits, row weights the split over the rows.
    void relayoutSplits(SplitAxis axis);
    void fadeIn();
    QWidget* buildPresetGrid(int colsPerRow, bool horizontalOverflow);
    QWidget* buildCustomGrid();
    // One row's horizontal split, wrapped in a horizontal scroll area when it
    // is wider than the viewport allows.
    QWidget* buildRow(const std::vector<QUuid>& paneIDs, std::function<double(double width)> contentWidth,
                      QWidget* parent);
    QWidget* cellContent(const QUuid& id, QWidget* parent);
    std::set<QUuid> collapsedRows(const std::vector<std::vector<QUuid>>& groups) const;
    // The pane that takes the keyboard is brought into sight once the
    // arrangement it lives in has its geometry.
    void scheduleReveal();

    std::shared_ptr<AppState> m_state;
    PaneFactory m_makePane;
    Mode m_mode = Mode::empty;
    bool m_rebuildPending = false;
    bool m_revealPending = false;
    bool m_flashOnReveal = false;
    std::size_t m_builtPaneCount = 0;
    bool m_destroying = false;
    bool m_hasBuiltLayout = false;
    LayoutType m_builtLayout = LayoutType::twoColumns;

    QWidget* m_arrangement = nullptr;
    QPointer<QScrollArea> m_verticalScroll;
    QPointer<ResizableSplitView> m_rowSplit;
    QWidget* m_emptyState = nullptr;
    std::vector<QPointer<ResizableSplitView>> m_splits;
    // Pane views by id; while no split holds one it waits, hidden, here.
    std::map<QUuid, QPointer<QWidget>> m_paneViews;
    QWidget* m_parking = nullptr;
    std::unique_ptr<Motion> m_fade;
};

} // namespace vantile
