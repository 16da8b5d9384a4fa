#pragma once

#include <QAbstractButton>
#include <QFrame>
#include <QPointer>
#include <QSizeF>
#include <QWidget>

#include <vector>

class QLabel;

namespace vantile {

class LayoutStore;
class PreviewCellView;

// Sizes of the grid preview. Grids of fewer than 7 rows and 7 columns get
// large cells; the popover is sized from the cell step and capped.
struct GridPreviewMetrics {
    static constexpr double kMaxWidth = 300;
    static constexpr double kMaxHeight = 350;

    bool compact = true;
    double spacing = 5;
    double cellSize = 28;
    double step = 33;
    QSizeF popoverSize;

    static GridPreviewMetrics of(int rows, int columns);
};

// The grid's shape in miniature: up to 3 by 3 accent squares on a card.
class GridSummaryGlyph : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr int kMaxShown = 3;
    static constexpr double kCell = 5;
    static constexpr double kSpacing = 2;
    static constexpr double kPadding = 6;

    explicit GridSummaryGlyph(QWidget* parent = nullptr);
    void setGrid(int rows, int columns);
    // The squares drawn (never more than 3 each way; negative counts as 0).
    int shownRows() const;
    int shownColumns() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int m_rows = 0;
    int m_columns = 0;
};

// The preview: a popup beside the glyph with one cell per grid position,
// each naming the pane that stands there. A click on a cell makes that pane
// active and closes the popup; a click outside only closes it.
class GridPreviewPopover : public QFrame {
    Q_OBJECT
public:
    GridPreviewPopover(LayoutStore& layouts, int rows, int columns, QWidget* parent = nullptr);

    int rows() const { return m_rows; }
    int columns() const { return m_columns; }
    const GridPreviewMetrics& metrics() const { return m_metrics; }
    // Row-major, the order of the store's panes.
    const std::vector<PreviewCellView*>& cells() const { return m_cells; }
    PreviewCellView* cell(int row, int column) const;
    // Beside `anchor` (global coordinates), its leading edge at the anchor's
    // trailing edge, kept inside `screen`.
    static QPoint placement(const QRect& anchor, const QSize& size, const QRect& screen);
    void showBeside(QWidget* anchor);

signals:
    void closed();

protected:
    void hideEvent(QHideEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void tapCell(int index);

    LayoutStore& m_layouts;
    int m_rows;
    int m_columns;
    GridPreviewMetrics m_metrics;
    std::vector<PreviewCellView*> m_cells;
};

// The last line of the Custom card: how many terminals the custom grid holds,
// its rows and columns, and the glyph that opens the preview.
class TotalTerminalsRow : public QWidget {
    Q_OBJECT
public:
    explicit TotalTerminalsRow(LayoutStore& layouts, QWidget* parent = nullptr);
    ~TotalTerminalsRow() override;

    GridSummaryGlyph* glyph() const { return m_glyph; }
    QLabel* countLabel() const { return m_count; }
    QLabel* sizeLabel() const { return m_size; }
    // The preview while it is shown, else null.
    GridPreviewPopover* popover() const { return m_popover; }
    bool showGridPreview() const { return m_popover != nullptr; }
    void setShowGridPreview(bool show);
    void recolor();

private:
    void refresh();

    LayoutStore& m_layouts;
    QLabel* m_title;
    QLabel* m_count;
    QLabel* m_size;
    GridSummaryGlyph* m_glyph;
    QPointer<GridPreviewPopover> m_popover;
};

} // namespace vantile
