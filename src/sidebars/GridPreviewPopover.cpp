/*
 * Shows the custom grid's size in a sidebar row and opens a popup with one clickable cell per grid
 * position. The row reads rows and columns from LayoutStore, reads them again on each change
 * signal and passes them to its glyph; a click on the glyph builds a popover from the size at that
 * moment. The popover fixes its own size first, then makes the cells and decides whether names
 * fit. A tapped cell goes back through the store to make a pane active, then closes the popover.
 * Hiding the popover emits closed, on which the row drops its pointer and schedules the deletion.
 */
#include "sidebars/GridPreviewPopover.h"

#include "model/LayoutStore.h"
#include "platform/qt/Fonts.h"
#include "platform/qt/PlainText.h"
#include "platform/qt/PointingHandCursor.h"
#include "widgets/WidgetColors.h"
#include "sidebars/PreviewCellView.h"
#include "sidebars/SidebarColors.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QResizeEvent>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace vantile {

namespace {

// Both sides must be below this: 6×6 is compact, 7×2 is not.
constexpr int kCompactLimit = 7;
constexpr int kArrowGap = 6;

QLabel* makeLabel(const QString& text, const QFont& font)
{
    auto* label = new QLabel;
    label->setFont(font);
    setPlainLabelText(label, text);
    return label;
}

// A one-line label that gives up width first and shows "…" for what is cut.
class ElidingLabel : public QLabel {
public:
    ElidingLabel(const QString& text, const QFont& font)
        : m_text(text)
    {
        setFont(font);
        setAccessibleName(text);
        // With the hint ignored and no minimum width, the layout can shrink this label to nothing
        // before it squeezes its neighbour.
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        setPlainLabelText(this, text);
    }
    QSize sizeHint() const override
    {
        // Measured from the full text, not from the shown one, which may already be cut.
        return QSize(fontMetrics().horizontalAdvance(m_text) + 1, QLabel::sizeHint().height());
    }
    QSize minimumSizeHint() const override { return QSize(0, QLabel::minimumSizeHint().height()); }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        // Cuts from the full text each time, so a label that grows again gets its missing letters
        // back.
        setPlainLabelText(this, elideTail(m_text, font(), event->size().width()));
        QLabel::resizeEvent(event);
    }

private:
    QString m_text;
};

class Divider : public QWidget {
public:
    Divider() { setFixedHeight(1); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), SidebarColors::border());
    }
};

// Places the cells on their step, centred in whatever room the header and
// footer leave.
class CellsArea : public QWidget {
public:
    CellsArea(int rows, int columns, double spacing)
        : m_rows(rows)
        , m_columns(columns)
        , m_spacing(spacing)
    {
    }
    // Takes over cells that have no parent yet and places them at once; resizeEvent places them
    // again when the layout gives the area its real size. `unit` is the room for one cell, without
    // spacing.
    void setCells(std::vector<PreviewCellView*> cells, QSizeF unit)
    {
        m_cells = std::move(cells);
        m_unit = unit;
        for (PreviewCellView* cell : m_cells)
            cell->setParent(this);
        place();
    }
    QSizeF contentSize() const
    {
        // Gaps lie only between cells: 3 columns of 28 with spacing 5 take 3·28 + 2·5 = 94. A
        // count of zero gives no gap instead of a negative one.
        return QSizeF(m_columns * m_unit.width() + std::max(0, m_columns - 1) * m_spacing,
                      m_rows * m_unit.height() + std::max(0, m_rows - 1) * m_spacing);
    }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QWidget::resizeEvent(event);
        place();
    }

private:
    void place()
    {
        const QSizeF content = contentSize();
        // Content larger than the area gives a negative offset, so it overhangs both sides
        // equally.
        const double left = (width() - content.width()) / 2.0;
        const double top = (height() - content.height()) / 2.0;
        for (std::size_t i = 0; i < m_cells.size(); ++i) {
            PreviewCellView* cell = m_cells[i];
            // Cells run row by row: with 4 columns, index 6 lands in row 1, column 2. Zero columns
            // never reach this division, since the popover then makes no cells.
            const int row = int(i) / m_columns;
            const int column = int(i) % m_columns;
            // The cell keeps its own width, which may differ from the unit's, and is centred in
            // its column.
            const double x = left + column * (m_unit.width() + m_spacing) + (m_unit.width() - cell->width()) / 2.0;
            const double y = top + row * (m_unit.height() + m_spacing);
            cell->setGeometry(int(std::lround(x)), int(std::lround(y)), cell->width(),
                              std::max(cell->sizeHint().height(), int(std::ceil(m_unit.height()))));
        }
    }

    int m_rows;
    int m_columns;
    double m_spacing;
    QSizeF m_unit;
    std::vector<PreviewCellView*> m_cells;
};

} // namespace

// Negative counts are treated as zero. A 3×4 grid is compact with a step of 28 + 5 = 33, so it
// asks for 4·33 + 60 = 192 by 3·33 + 80 = 179, each side then capped by its maximum.
GridPreviewMetrics GridPreviewMetrics::of(int rows, int columns)
{
    rows = std::max(rows, 0);
    columns = std::max(columns, 0);
    GridPreviewMetrics metrics;
    metrics.compact = rows < kCompactLimit && columns < kCompactLimit;
    metrics.spacing = metrics.compact ? 5 : 3;
    metrics.cellSize = metrics.compact ? 28 : 20;
    metrics.step = metrics.cellSize + metrics.spacing;
    metrics.popoverSize = QSizeF(std::min(metrics.step * columns + 60, kMaxWidth),
                                 std::min(metrics.step * rows + 80, kMaxHeight));
    return metrics;
}

GridSummaryGlyph::GridSummaryGlyph(QWidget* parent)
    : QAbstractButton(parent)
{
    setFocusPolicy(Qt::NoFocus);
    setToolTip(plainToolTip(QStringLiteral("Preview grid")));
    setAccessibleName(QStringLiteral("Preview grid"));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    usePointingHandCursor(this);
}

void GridSummaryGlyph::setGrid(int rows, int columns)
{
    m_rows = rows;
    m_columns = columns;
    // The size hint depends on the counts, so the layout has to be told as well as the painter.
    updateGeometry();
    update();
}

int GridSummaryGlyph::shownRows() const
{
    // Only the drawing is limited: a larger grid is shown with kMaxShown squares on that side,
    // while m_rows keeps the real count.
    return std::clamp(m_rows, 0, kMaxShown);
}

int GridSummaryGlyph::shownColumns() const
{
    return std::clamp(m_columns, 0, kMaxShown);
}

QSize GridSummaryGlyph::sizeHint() const
{
    const auto side = [](int count) {
        // The same sum as in paintEvent plus the padding; a change to one needs the other.
        // Rounding up leaves a fraction of a pixel, which the painting splits by centring.
        return int(std::ceil(2 * kPadding + count * kCell + std::max(0, count - 1) * kSpacing));
    };
    return QSize(side(shownColumns()), side(shownRows()));
}

void GridSummaryGlyph::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Moved in by half a pixel so the one-pixel outline lies fully inside the widget.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath card;
    card.addRoundedRect(box, 6, 6);
    painter.fillPath(card, SidebarColors::cardBackground());
    const QColor square = SidebarColors::withOpacity(SidebarColors::accent(), isDown() ? 0.6 : 0.85);
    const int rows = shownRows();
    const int columns = shownColumns();
    const double gridWidth = columns * kCell + std::max(0, columns - 1) * kSpacing;
    const double gridHeight = rows * kCell + std::max(0, rows - 1) * kSpacing;
    const double left = (width() - gridWidth) / 2.0;
    const double top = (height() - gridHeight) / 2.0;
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < columns; ++column) {
            QPainterPath cell;
            cell.addRoundedRect(
                QRectF(left + column * (kCell + kSpacing), top + row * (kCell + kSpacing), kCell, kCell), 1.5, 1.5);
            painter.fillPath(cell, square);
        }
    }
    // Drawn last, so the outline stays on top of the card's fill.
    painter.setPen(QPen(SidebarColors::border(), 1));
    painter.drawPath(card);
}

GridPreviewPopover::GridPreviewPopover(LayoutStore& layouts, int rows, int columns, QWidget* parent)
    : QFrame(parent, Qt::Popup)
    , m_layouts(layouts)
    , m_rows(std::max(rows, 0))
    , m_columns(std::max(columns, 0))
    , m_metrics(GridPreviewMetrics::of(rows, columns))
{
    setObjectName(QStringLiteral("gridPreview"));
    setAccessibleName(QStringLiteral("Grid Preview"));
    // The click that closes the popup must not reopen it from the glyph.
    setAttribute(Qt::WA_NoMouseReplay);
    const QSize size(int(std::lround(m_metrics.popoverSize.width())), int(std::lround(m_metrics.popoverSize.height())));
    // Fixed before the contents are built, because the check for room below counts on this size.
    setFixedSize(size);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* header = new QWidget;
    auto* headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(16, 10, 16, 10);
    auto* title = new ElidingLabel(QStringLiteral("Grid Preview"), Fonts::system(12, FontWeight::Semibold));
    setTextColor(title, SidebarColors::textPrimary());
    auto* dimensions = makeLabel(QStringLiteral("%1\u00d7%2").arg(m_rows).arg(m_columns),
                                 Fonts::system(11, FontWeight::Medium, FontDesign::Monospaced));
    dimensions->setObjectName(QStringLiteral("dimensions"));
    setTextColor(dimensions, SidebarColors::accent());
    headerRow->addWidget(title, 1);
    headerRow->addWidget(dimensions);

    auto* footer = new QWidget;
    auto* footerRow = new QHBoxLayout(footer);
    footerRow->setContentsMargins(16, 8, 16, 8);
    auto* hint = new ElidingLabel(QStringLiteral("Click a cell to open that terminal"), Fonts::system(9));
    setTextColor(hint, SidebarColors::textSecondary());
    // Widened before multiplying, so the product is not computed in int.
    const long long total = static_cast<long long>(m_rows) * m_columns;
    auto* count = makeLabel(QStringLiteral("%1 terminals").arg(total), Fonts::system(10));
    count->setObjectName(QStringLiteral("terminalCount"));
    setTextColor(count, SidebarColors::textMuted());
    footerRow->addWidget(hint, 1);
    footerRow->addWidget(count);

    auto* area = new CellsArea(m_rows, m_columns, m_metrics.spacing);
    const auto& panes = m_layouts.paneList();
    double labelledHeight = m_metrics.cellSize;
    for (int index = 0; index < m_rows * m_columns; ++index) {
        // Panes match cells by position in the list; cells past its end are shown unpopulated and
        // without a name.
        const bool populated = std::size_t(index) < panes.size();
        const QString name = populated ? QString::fromStdString(panes[std::size_t(index)].sessionName) : QString();
        // The callback keeps the index, not the pane, so tapCell looks the pane up at the time of
        // the click.
        auto* cell = new PreviewCellView(index, m_metrics.cellSize, name, populated, [this, index] { tapCell(index); });
        // Measured before any name is turned off below, so the tallest cell sets the height for
        // all.
        labelledHeight = std::max(labelledHeight, double(cell->sizeHint().height()));
        m_cells.push_back(cell);
    }

    // The size is the grid's step plus room for header and footer; the names
    // under the cells are left out when they would not fit in it.
    const double chrome = header->sizeHint().height() + footer->sizeHint().height() + 2;
    // The 2 in chrome is the two one-pixel dividers. Size hints are used because no layout has run
    // yet.
    const QSizeF room(size.width(), size.height() - chrome);
    const QSizeF labelled(m_metrics.cellSize + 12, labelledHeight);
    // Same sum as CellsArea::contentSize, which can't answer until the unit is chosen; keep the
    // two in step.
    const auto extent = [&](QSizeF unit) {
        return QSizeF(m_columns * unit.width() + std::max(0, m_columns - 1) * m_metrics.spacing,
                      m_rows * unit.height() + std::max(0, m_rows - 1) * m_metrics.spacing);
    };
    const QSizeF needed = extent(labelled);
    const bool anyName = std::any_of(m_cells.begin(), m_cells.end(),
                                     [](const PreviewCellView* cell) { return cell->showsNameLabel(); });
    // All names or none. By width alone, 5 compact columns need 5·40 + 4·5 = 220 and have 5·33 +
    // 60 = 225, but 6 need 265 and have 258, before the cap on the popover's width.
    const bool names = anyName && needed.width() <= room.width() && needed.height() <= room.height();
    if (!names) {
        for (PreviewCellView* cell : m_cells)
            cell->setNameLabelAllowed(false);
    }
    // Comes after the names are turned off, because placing the cells reads their size hints
    // again.
    area->setCells(m_cells, names ? labelled : QSizeF(m_metrics.cellSize, m_metrics.cellSize));

    column->addWidget(header);
    column->addWidget(new Divider);
    column->addWidget(area, 1);
    column->addWidget(new Divider);
    column->addWidget(footer);
}

PreviewCellView* GridPreviewPopover::cell(int row, int column) const
{
    if (row < 0 || column < 0 || row >= m_rows || column >= m_columns)
        return nullptr;
    // Same row-by-row order in which the constructor filled m_cells.
    return m_cells[std::size_t(row * m_columns + column)];
}

void GridPreviewPopover::tapCell(int index)
{
    // The popover shows the current grid, so asking for it changes nothing
    // unless the grid moved under it.
    m_layouts.requestCustomGridSize(m_rows, m_columns);
    // Read after the request above, so the index is checked against the panes as they stand then.
    // A cell with no pane activates nothing but still closes the popover.
    const auto& panes = m_layouts.paneList();
    if (index >= 0 && std::size_t(index) < panes.size())
        m_layouts.setActivePaneID(panes[std::size_t(index)].id);
    close();
}

// Puts the popup to the right of the anchor, centred on its height, then pushes it back onto the
// screen. An anchor at x 100, 20 wide, gives 119 + 1 + 6 = 126, since QRect::right() is the last
// pixel inside. An empty screen rectangle skips the push.
QPoint GridPreviewPopover::placement(const QRect& anchor, const QSize& size, const QRect& screen)
{
    int x = anchor.right() + 1 + kArrowGap;
    int y = anchor.center().y() - size.height() / 2;
    if (!screen.isEmpty()) {
        // The inner max keeps the upper bound from falling below the lower one, which std::clamp
        // requires; a popup wider than the screen sticks to its left edge.
        x = std::clamp(x, screen.left(), std::max(screen.left(), screen.right() + 1 - size.width()));
        y = std::clamp(y, screen.top(), std::max(screen.top(), screen.bottom() + 1 - size.height()));
    }
    return QPoint(x, y);
}

void GridPreviewPopover::showBeside(QWidget* anchor)
{
    const QRect global(anchor->mapToGlobal(QPoint(0, 0)), anchor->size());
    QScreen* screen = anchor->screen() ? anchor->screen() : QGuiApplication::primaryScreen();
    // Moved before it is shown, so it appears in place. Without a screen the empty rectangle
    // leaves the position unclamped.
    move(placement(global, size(), screen ? screen->availableGeometry() : QRect()));
    show();
}

void GridPreviewPopover::hideEvent(QHideEvent* event)
{
    QFrame::hideEvent(event);
    // Sent from the hide, so a click outside, a tapped cell and a call to close() all reach the
    // row the same way.
    emit closed();
}

void GridPreviewPopover::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), SidebarColors::windowBackground());
    painter.setPen(QPen(SidebarColors::border(), 1));
    painter.drawRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
}

TotalTerminalsRow::TotalTerminalsRow(LayoutStore& layouts, QWidget* parent)
    : QWidget(parent)
    , m_layouts(layouts)
    , m_title(makeLabel(QStringLiteral("Total Terminals"), Fonts::system(12, FontWeight::Semibold)))
    , m_count(makeLabel(QString(), Fonts::system(17, FontWeight::Semibold)))
    , m_size(makeLabel(QString(), Fonts::system(11)))
    , m_glyph(new GridSummaryGlyph)
{
    setObjectName(QStringLiteral("totalTerminalsRow"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    auto* text = new QVBoxLayout;
    text->setSpacing(1);
    text->addWidget(m_title);
    auto* figures = new QHBoxLayout;
    figures->setSpacing(4);
    figures->addWidget(m_count, 0, Qt::AlignVCenter);
    figures->addWidget(m_size, 0, Qt::AlignVCenter);
    figures->addStretch(1);
    text->addLayout(figures);
    row->addLayout(text);
    row->addStretch(1);
    row->addSpacing(4);
    row->addWidget(m_glyph, 0, Qt::AlignVCenter);

    connect(m_glyph, &QAbstractButton::clicked, this, [this] { setShowGridPreview(true); });
    connect(&m_layouts, &LayoutStore::customGridRowsChanged, this, [this] { refresh(); });
    connect(&m_layouts, &LayoutStore::customGridColumnsChanged, this, [this] { refresh(); });
    // The signals report only later changes, so the first figures are fetched here.
    refresh();
    recolor();
}

TotalTerminalsRow::~TotalTerminalsRow()
{
    // An open preview goes first, while its close can still reach this row.
    if (m_popover) {
        // Cuts off the closed handler, so nothing in the deletion can call back into a row that is
        // being destroyed.
        disconnect(m_popover, nullptr, this, nullptr);
        delete m_popover;
    }
}

void TotalTerminalsRow::refresh()
{
    const int rows = m_layouts.customGridRows();
    const int columns = m_layouts.customGridColumns();
    setPlainLabelText(m_count, QString::number(static_cast<long long>(rows) * columns));
    setPlainLabelText(m_size, QStringLiteral("(%1 \u00d7 %2)").arg(rows).arg(columns));
    m_glyph->setGrid(rows, columns);
    // Must follow setGrid, whose counts decide the hint.
    m_glyph->setFixedSize(m_glyph->sizeHint());
}

void TotalTerminalsRow::setShowGridPreview(bool show)
{
    if (show == showGridPreview())
        return;
    if (!show) {
        // The pointer is not cleared here: closing emits closed, and the handler below does it.
        m_popover->close();
        return;
    }
    m_popover = new GridPreviewPopover(m_layouts, m_layouts.customGridRows(), m_layouts.customGridColumns(), this);
    // The signal comes from inside the popover's own hideEvent, often beneath a cell's callback,
    // so deletion waits for the event loop. The pointer is cleared at once, which lets the next
    // click open a new preview.
    connect(m_popover, &GridPreviewPopover::closed, this, [this] {
        if (m_popover)
            m_popover->deleteLater();
        m_popover = nullptr;
    });
    m_popover->showBeside(m_glyph);
}

// Labels hold the colour they were given and need it set again; the glyph looks its colours up
// while painting, so a repaint is enough.
void TotalTerminalsRow::recolor()
{
    setTextColor(m_title, SidebarColors::textPrimary());
    setTextColor(m_count, SidebarColors::accent());
    setTextColor(m_size, SidebarColors::textMuted());
    m_glyph->update();
}

} // namespace vantile
