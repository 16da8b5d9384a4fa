/*
 * Shows the model's panes in the widget tree that the current layout calls for, and replaces that
 * tree when panes or layout change. Model signals are gathered into one queued rebuild, which
 * deletes the old arrangement and builds a new one out of nested splits, scroll areas or lazily
 * made rows. Pane views survive this in m_paneViews: a dying split's releaser moves them to the
 * hidden parking widget, and cellContent hands them to the new cells. Weight changes take a
 * shorter path and only lay out the existing splits again. A separate queued step scrolls the
 * active pane into view, after any pending rebuild.
 */
#include "grid/TerminalGridView.h"

#include "theme/AppTheme.h"
#include "theme/ThemePreset.h"
#include "grid/GridEmptyStates.h"
#include "grid/ResizableSplitView.h"
#include "grid/TerminalPaneView.h"
#include "model/AppState.h"
#include "model/QtColor.h"
#include "output/OverlayScrollIndicator.h"
#include "platform/qt/Fonts.h"

#include <QGraphicsOpacityEffect>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

namespace vantile {

namespace {

// A scroll area along one axis whose content gets an extent computed from the
// area's own size along that axis and fills it across; no frame, so the
// viewport is the area. Its scroll position shows as an overlay indicator in
// the theme's colours, which takes no room from the panes and stays drawn
// while anything lies out of sight.
class SizedScrollArea final : public QScrollArea {
public:
    using Extent = std::function<double(QSize outer)>;

    SizedScrollArea(Qt::Orientation axis, Extent extent, QWidget* content, QWidget* parent)
        : QScrollArea(parent)
        , m_axis(axis)
        , m_extent(std::move(extent))
    {
        setFrameShape(QFrame::NoFrame);
        setWidgetResizable(false);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setWidget(content);
        viewport()->setAutoFillBackground(false);
        // Has to follow setWidget, which turns the content's autoFillBackground on.
        content->setAutoFillBackground(false);
        m_indicator = new OverlayScrollIndicator(this, axis);
        // Panes out of sight are panes the user may type into: the thumb
        // stays while there are any.
        m_indicator->setAlwaysShown(true);
    }

    OverlayScrollIndicator* indicator() const { return m_indicator; }
    bool hasOverflow() const
    {
        const QScrollBar* bar = m_axis == Qt::Vertical ? verticalScrollBar() : horizontalScrollBar();
        // The bar is hidden by policy but still keeps its range, so a non-empty range means
        // content longer than the viewport.
        return bar->maximum() > bar->minimum();
    }

    // Sizes the content by hand, as widgetResizable is off. The extent callback runs before the
    // resize; LazyRows relies on that, because its extent() stores the viewport height that its
    // resize handler then uses to place rows.
    void fit()
    {
        const QSize outer = maximumViewportSize();
        const int length = int(std::lround(std::max(m_extent(outer), 1.0)));
        if (m_axis == Qt::Vertical)
            widget()->resize(std::max(outer.width(), 1), length);
        else
            widget()->resize(length, std::max(outer.height(), 1));
    }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QScrollArea::resizeEvent(event);
        fit();
    }

private:
    Qt::Orientation m_axis;
    Extent m_extent;
    OverlayScrollIndicator* m_indicator = nullptr;
};

} // namespace

// The rows of a large custom grid, each of a fixed height with 6-pt gaps; a
// row's panes are made only once the row comes within one viewport of the
// visible part.
class TerminalGridView::LazyRows final : public QWidget {
public:
    LazyRows(TerminalGridView* grid, std::vector<std::vector<QUuid>> groups, std::set<QUuid> collapsed, int columns)
        : m_grid(grid)
        , m_groups(std::move(groups))
        , m_collapsed(std::move(collapsed))
        , m_columns(columns)
        , m_rows(m_groups.size(), nullptr)
    {
    }

    // Called once the scroll area exists, since the area itself is constructed around this widget.
    // From then on each change of the scroll value makes the rows that have come near.
    void attach(QScrollArea* area)
    {
        m_area = area;
        connect(area->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { fill(); });
    }

    // An open row gets an equal share of the viewport after the gaps, but not less than
    // kMinRowHeight: 6 rows in 930 points give (930 - 30) / 6 = 150 before that floor. Collapsed
    // rows still count in the divisor. Groups must not be empty, because a row is known as
    // collapsed by its first pane's id.
    double rowHeight(std::size_t index) const
    {
        if (m_collapsed.count(m_groups[index].front()))
            return kCollapsedSize;
        const double r = double(m_groups.size());
        return std::max(std::max(m_viewportHeight - (r - 1) * kDividerThickness, 1.0) / r, kMinRowHeight);
    }

    // Where the row holding `id` lies in the content (top, height).
    std::optional<std::pair<double, double>> rowSpan(const QUuid& id) const
    {
        // Adds up heights rather than asking the row widgets, so it also answers for a row that
        // has not been made yet.
        double y = 0;
        for (std::size_t i = 0; i < m_groups.size(); ++i) {
            const double h = rowHeight(i);
            if (std::find(m_groups[i].begin(), m_groups[i].end(), id) != m_groups[i].end())
                return std::pair(y, h);
            y += h + kDividerThickness;
        }
        return std::nullopt;
    }

    // The content's height for a viewport of `height`.
    double extent(double height)
    {
        // Stored because rowHeight and fill work from it; the sum below is already based on the
        // new value.
        m_viewportHeight = height;
        double total = 0;
        for (std::size_t i = 0; i < m_groups.size(); ++i)
            total += rowHeight(i) + (i ? kDividerThickness : 0);
        return std::max(total, height);
    }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QWidget::resizeEvent(event);
        fill();
    }

private:
    // Makes the rows that have come within range and places those already made. A row once made
    // stays, however far it is scrolled away, so scrolling back does not build it again.
    void fill()
    {
        const double top = m_area ? m_area->verticalScrollBar()->value() : 0;
        const double from = top - m_viewportHeight;
        // With a viewport of 600 scrolled to 1200, the range runs from 600 to 2400: one viewport
        // above the visible part and one below it.
        const double to = top + 2 * m_viewportHeight;
        double y = 0;
        for (std::size_t i = 0; i < m_groups.size(); ++i) {
            const double h = rowHeight(i);
            if (!m_rows[i] && y < to && y + h > from) {
                const int columns = m_columns;
                // The row is created as a child of this widget, which therefore owns it; m_rows
                // only points to it.
                m_rows[i] = m_grid->buildRow(
                    m_groups[i],
                    columns < 3 ? std::function<double(double)>()
                                : [columns](double width) {
                                      return std::max(width,
                                                      std::max(columns * kMinColumnWidth, kMinScrollingRowWidth));
                                  },
                    this);
                m_rows[i]->show();
            }
            // Both edges are rounded and the height is their difference, so rounding errors do not
            // add up down the list. A row at 100.4 with height 100.4 covers 100 to 201.
            if (m_rows[i])
                m_rows[i]->setGeometry(0, int(std::lround(y)), width(), int(std::lround(y + h)) - int(std::lround(y)));
            y += h + kDividerThickness;
        }
    }

    TerminalGridView* m_grid;
    std::vector<std::vector<QUuid>> m_groups;
    std::set<QUuid> m_collapsed;
    int m_columns;
    // One entry per group, null until fill makes that row.
    std::vector<QWidget*> m_rows;
    QScrollArea* m_area = nullptr;
    // Zero until extent() first runs; with the scroll at the top, fill then has an empty range and
    // makes nothing.
    double m_viewportHeight = 0;
};

TerminalGridView::TerminalGridView(std::shared_ptr<AppState> state, PaneFactory makePane, QWidget* parent)
    : QWidget(parent)
    , m_state(std::move(state))
    , m_makePane(std::move(makePane))
{
    // Holds pane views between two arrangements. It stays hidden, so a parked view is not visible
    // to the grid, which revealActivePane checks.
    m_parking = new QWidget(this);
    m_parking->hide();
    if (!m_makePane) {
        m_makePane = [weak = std::weak_ptr<AppState>(m_state)](const QUuid& id, QWidget* parentWidget) -> QWidget* {
            return new TerminalPaneView(weak.lock(), id, parentWidget);
        };
    }
    // These signals change which cells exist or where they go, so they need a rebuild. The
    // proportion signals further down change only sizes and lay the splits out in place, keeping
    // the widgets.
    AppState* s = m_state.get();
    for (auto signal :
         {&LayoutStore::panesChanged, &LayoutStore::currentPaneIDsChanged, &LayoutStore::currentLayoutChanged,
          &LayoutStore::customGridRowsChanged, &LayoutStore::customGridColumnsChanged})
        connect(&s->layouts(), signal, this, &TerminalGridView::scheduleRebuild);
    connect(&s->layouts(), &LayoutStore::activePaneIDChanged, this, &TerminalGridView::scheduleReveal);
    connect(&s->proportions(), &ProportionsStore::paneProportionsChanged, this,
            [this] { relayoutSplits(SplitAxis::horizontal); });
    connect(&s->proportions(), &ProportionsStore::rowProportionsChanged, this,
            [this] { relayoutSplits(SplitAxis::vertical); });
    // The placeholders paint with the terminal background and the accent.
    connect(&s->terminalSettings(), &TerminalSettingsStore::terminalBgColorHexChanged, this,
            qOverload<>(&QWidget::update));
    connect(&s->appearance(), &AppearanceStore::accentPresetChanged, this, qOverload<>(&QWidget::update));
    // The first build is direct, not queued, so the grid has its arrangement by the time the
    // constructor returns.
    rebuild();
}

TerminalGridView::~TerminalGridView()
{
    // The flag makes the releasers return at once, so pane views stay in their cells and are
    // deleted with them. The arrangement goes here rather than with the other child widgets,
    // because the releasers capture this and the base class deletes children only after the
    // members are gone.
    m_destroying = true;
    delete m_arrangement;
    m_arrangement = nullptr;
}

int TerminalGridView::panesPerRow(LayoutType layout, int customColumns)
{
    switch (layout) {
    case LayoutType::twoColumns:
    case LayoutType::grid4: return 2;
    case LayoutType::twoRows: return 1;
    case LayoutType::threeColumns: return 3;
    case LayoutType::custom: return std::max(customColumns, 1);
    }
    return 1;
}

// Only the last of several rows aligns to the bottom. With 5 panes, 2 per row, there are (5 + 1) /
// 2 = 3 rows: index 4 is in row 3 and gets the bottom, index 3 is in row 2 and gets the top. A
// single row aligns to the top.
Qt::Alignment TerminalGridView::collapseAlignment(int paneIndex, int paneCount, int panesPerRow)
{
    const int perRow = std::max(panesPerRow, 1);
    const int rows = (std::max(paneCount, 0) + perRow - 1) / perRow;
    return rows > 1 && paneIndex / perRow + 1 == rows ? Qt::AlignBottom : Qt::AlignTop;
}

QWidget* TerminalGridView::paneView(const QUuid& id) const
{
    const auto found = m_paneViews.find(id);
    return found == m_paneViews.end() ? nullptr : found->second.data();
}

// Skips entries whose view has already been destroyed. The ids come in the map's order, not in the
// order of the panes on screen.
std::vector<QUuid> TerminalGridView::builtPaneIDs() const
{
    std::vector<QUuid> ids;
    for (const auto& [id, view] : m_paneViews)
        if (view)
            ids.push_back(id);
    return ids;
}

void TerminalGridView::scheduleRebuild()
{
    // A model change arrives as several signals (panes, ids, layout); build
    // once they are all in.
    if (m_rebuildPending)
        return;
    m_rebuildPending = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // rebuildNow may have built in the meantime and cleared the flag; the queued call then
            // has nothing left to do.
            if (m_rebuildPending)
                rebuild();
        },
        Qt::QueuedConnection);
}

// Brings a queued rebuild forward for a caller that needs the arrangement to match the model now;
// without one pending it does nothing.
void TerminalGridView::rebuildNow()
{
    if (m_rebuildPending)
        rebuild();
}

// Replaces the whole arrangement. The order matters: the scroll position is read while the old
// scroll area exists, the old arrangement is deleted so that its views get parked, stale views are
// dropped, and only then is the new tree built, taking the remaining views from m_paneViews.
void TerminalGridView::rebuild()
{
    // Cleared before the work, so a signal that arrives during the build schedules another one.
    m_rebuildPending = false;
    const AppState& state = *m_state;
    const LayoutType layout = state.layouts().currentLayout();
    const std::vector<PaneInfo>& panes = state.layouts().paneList();
    // Coming from the empty state counts as a new layout even when the layout type is unchanged.
    const bool sameLayout = m_hasBuiltLayout && layout == m_builtLayout && m_mode != Mode::empty;
    // A pane added or another arrangement: the active pane may now lie
    // outside the visible part.
    const bool grew = !sameLayout || panes.size() > m_builtPaneCount;
    m_builtPaneCount = panes.size();
    const int scrollTop = sameLayout && m_verticalScroll ? m_verticalScroll->verticalScrollBar()->value() : 0;

    // The old arrangement hands its pane views to the parking widget.
    delete m_arrangement;
    m_arrangement = nullptr;
    m_emptyState = nullptr;
    m_splits.clear();
    m_verticalScroll = nullptr;
    m_rowSplit = nullptr;

    std::set<QUuid> alive;
    for (const PaneInfo& pane : panes)
        alive.insert(pane.id);
    for (auto it = m_paneViews.begin(); it != m_paneViews.end();) {
        // A new layout starts every view afresh; a closed pane's view goes.
        if (!it->second || !sameLayout || !alive.count(it->first)) {
            delete it->second.data();
            it = m_paneViews.erase(it);
        } else {
            ++it;
        }
    }

    if (panes.empty()) {
        m_mode = Mode::empty;
        m_emptyState = new EmptyTerminalState(m_state->layouts(), m_state->shortcuts(), this);
        m_arrangement = m_emptyState;
    } else {
        switch (layout) {
        case LayoutType::twoColumns: m_arrangement = buildPresetGrid(2, true); break;
        case LayoutType::twoRows: m_arrangement = buildPresetGrid(1, false); break;
        case LayoutType::threeColumns: m_arrangement = buildPresetGrid(3, true); break;
        case LayoutType::grid4: m_arrangement = buildPresetGrid(2, false); break;
        case LayoutType::custom: m_arrangement = buildCustomGrid(); break;
        }
    }
    const bool firstBuild = !m_hasBuiltLayout;
    m_hasBuiltLayout = true;
    m_builtLayout = layout;
    m_arrangement->setGeometry(rect());
    m_arrangement->show();
    if (!sameLayout && !firstBuild)
        fadeIn();
    if (m_verticalScroll && scrollTop > 0) {
        // A scroll bar clamps its value to its range, so the content must have its full length
        // before the old position is set.
        if (auto* area = dynamic_cast<SizedScrollArea*>(m_verticalScroll.data()))
            area->fit();
        m_verticalScroll->verticalScrollBar()->setValue(scrollTop);
    }
    if (grew) {
        // Left for revealActivePane to consume, because the views' final places are not known
        // here.
        m_flashOnReveal = true;
        scheduleReveal();
    }
    // Sent last, when the mode, the splits and the scroll area all belong to the new arrangement.
    emit arrangementRebuilt();
}

void TerminalGridView::scheduleReveal()
{
    if (m_revealPending)
        return;
    m_revealPending = true;
    // After the rebuild a model change scheduled, once the splits have laid
    // out their cells.
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (m_revealPending)
                revealActivePane();
        },
        Qt::QueuedConnection);
}

// Scrolls as little as needed to show the active pane, in two steps: a lazy grid first scrolls by
// computed row position, then every scroll area around the view is adjusted, from the inside out.
void TerminalGridView::revealActivePane()
{
    rebuildNow();
    // Cleared after the rebuild on purpose. A rebuild may ask for a reveal itself, and this pass
    // already serves that request.
    m_revealPending = false;
    // Taken before the early return, so a flash request does not linger until some later,
    // unrelated reveal.
    const bool flash = std::exchange(m_flashOnReveal, false);
    const std::optional<QUuid> active = m_state->layouts().activePaneID();
    if (!active || !m_arrangement)
        return;
    if (m_mode == Mode::lazyGrid && m_verticalScroll) {
        // Its row may not be made yet: scrolling to it makes it.
        if (auto* lazy = dynamic_cast<LazyRows*>(m_verticalScroll->widget()))
            if (const auto span = lazy->rowSpan(*active)) {
                QScrollBar* bar = m_verticalScroll->verticalScrollBar();
                const int top = int(std::lround(span->first));
                const int bottom = int(std::lround(span->first + span->second));
                const int height = m_verticalScroll->viewport()->height();
                // A row above the view is aligned to the top, one below it to the bottom. In a
                // viewport of 400 at position 0, a row from 450 to 550 scrolls to 150. Were it 500
                // tall, bottom - height would be 550 and hide its start, so min picks its top,
                // 450.
                if (top < bar->value())
                    bar->setValue(top);
                else if (bottom > bar->value() + height)
                    bar->setValue(std::min(top, bottom - height));
            }
    }
    std::vector<SizedScrollArea*> areas;
    // A pane may be active without having a view in the arrangement, as when it is parked; there
    // is then nothing to scroll to.
    if (QWidget* view = paneView(*active); view && view->isVisibleTo(this)) {
        // The row's own horizontal scroll first, then the rows': each maps
        // the card through the scroll the inner one has just taken.
        for (QWidget* w = view->parentWidget(); w && w != this; w = w->parentWidget())
            if (auto* area = dynamic_cast<SizedScrollArea*>(w)) {
                area->ensureWidgetVisible(view, 0, 0);
                areas.push_back(area);
            }
    }
    // A pane added beside others that are now out of sight: the indicator
    // says there is more, also when the new pane needed no scroll.
    if (flash)
        for (SizedScrollArea* area : areas)
            if (area->hasOverflow())
                area->indicator()->flash();
}

// A new arrangement comes in with a fade on the layout spring; under reduce
// motion the Motion jumps and there is none.
void TerminalGridView::fadeIn()
{
    // A guarded pointer, because a rebuild can delete the arrangement while the fade is still
    // running; the callback then does nothing.
    QPointer<QWidget> target = m_arrangement;
    auto* effect = new QGraphicsOpacityEffect(target);
    effect->setOpacity(0);
    target->setGraphicsEffect(effect);
    m_fade = std::make_unique<Motion>(0.0, [target](double value) {
        if (!target)
            return;
        if (value >= 1.0) {
            // Off the effect at rest: the terminals paint straight again.
            target->setGraphicsEffect(nullptr);
            return;
        }
        // Once the effect has been removed this cast gives null, so a spring value that swings
        // back below 1 cannot dim the arrangement again.
        if (auto* opacity = qobject_cast<QGraphicsOpacityEffect*>(target->graphicsEffect()))
            opacity->setOpacity(std::clamp(value, 0.0, 1.0));
    });
    m_fade->animateTo(1.0, MotionCurve::spring(0.35, 0.8));
}

// Rows share one set of pane weights, so every split on the axis is laid out again, not just the
// one whose divider moved.
void TerminalGridView::relayoutSplits(SplitAxis axis)
{
    for (const auto& split : m_splits)
        if (split && split->axis() == axis)
            split->relayout();
}

// Gives the view for a pane, reusing the one in m_paneViews so that it keeps its state across
// rebuilds. An id that is no longer in the pane list gets a placeholder, which is not recorded in
// the map.
QWidget* TerminalGridView::cellContent(const QUuid& id, QWidget* parent)
{
    const auto& panes = m_state->layouts().paneList();
    const auto pane = std::find_if(panes.begin(), panes.end(), [&](const PaneInfo& p) { return p.id == id; });
    if (pane == panes.end())
        return new EmptyPanePlaceholder(m_state->layouts(), parent);
    QWidget* view = nullptr;
    auto found = m_paneViews.find(id);
    if (found != m_paneViews.end() && found->second) {
        view = found->second;
        view->setParent(parent);
    } else {
        view = m_makePane(id, parent);
        m_paneViews[id] = view;
    }
    // Its place in the list ("Pane 3 of 4"), which a close or an insertion moves.
    if (auto* paneView = qobject_cast<TerminalPaneView*>(view))
        paneView->setPaneIndex(int(pane - panes.begin()));
    return view;
}

// Builds one row as a horizontal split and returns the widget to place: the split itself, or a
// scroll area around it. The split is listed in m_splits either way, so weight changes reach it
// inside the scroll area too.
QWidget* TerminalGridView::buildRow(const std::vector<QUuid>& paneIDs, std::function<double(double)> contentWidth,
                                    QWidget* parent)
{
    // Collapsed panes keep their share of the row: only whole rows collapse.
    auto* split = new ResizableSplitView(
        SplitAxis::horizontal, ResizableSplitView::paneWeightsOf(m_state->proportions()),
        ResizableSplitView::paneWeightsSetterOf(m_state->proportions()),
        [this](const QUuid& id) { return cellContent(id, m_parking); },
        ResizableSplitView::Options{kCollapsedSize, kMinPaneSize, kDividerThickness});
    m_splits.emplace_back(split);
    // A pane view outlives its cell while its pane stays in this layout.
    split->setContentReleaser([this](const QUuid& id, QWidget* view) {
        if (m_destroying)
            return;
        const auto found = m_paneViews.find(id);
        // Only a view recorded for this id is parked. Placeholders are not in the map, so they
        // stay in their cell and are deleted with it.
        if (found != m_paneViews.end() && found->second == view) {
            view->hide();
            view->setParent(m_parking);
        }
    });
    split->setPaneIDs(paneIDs);
    // The count is checked here as well as the callback: in a grid of 3 columns a last row of one
    // or two panes fills the width and does not scroll.
    if (!contentWidth || paneIDs.size() < 3) {
        split->setParent(parent);
        return split;
    }
    return new SizedScrollArea(
        Qt::Horizontal, [contentWidth](QSize outer) { return contentWidth(outer.width()); }, split, parent);
}

// Returns the first pane's id of each row whose panes are all collapsed, since that id also serves
// as the row's id in the vertical split. A row with one open pane is left out; an id missing from
// the pane list counts as open.
std::set<QUuid> TerminalGridView::collapsedRows(const std::vector<std::vector<QUuid>>& groups) const
{
    const auto& panes = m_state->layouts().paneList();
    const auto isCollapsed = [&](const QUuid& id) {
        for (const PaneInfo& pane : panes)
            if (pane.id == id)
                return pane.isCollapsed;
        return false;
    };
    std::set<QUuid> result;
    for (const auto& group : groups)
        if (!group.empty() && std::all_of(group.begin(), group.end(), isCollapsed))
            result.insert(group.front());
    return result;
}

// With horizontalOverflow all panes share one row that may grow wider than the grid; otherwise
// they are cut into rows of colsPerRow, and the grid scrolls vertically once there are too many
// rows.
QWidget* TerminalGridView::buildPresetGrid(int colsPerRow, bool horizontalOverflow)
{
    const std::vector<QUuid>& ids = m_state->layouts().currentPaneIDs();
    std::vector<std::vector<QUuid>> groups;
    if (horizontalOverflow) {
        // An empty list must not become an empty group, because front() is taken of each group
        // below.
        if (!ids.empty())
            groups.push_back(ids);
    } else {
        for (std::size_t i = 0; i < ids.size(); i += std::size_t(colsPerRow))
            groups.emplace_back(ids.begin() + long(i), ids.begin() + long(std::min(ids.size(), i + colsPerRow)));
    }
    std::vector<QUuid> rowIDs;
    std::size_t widest = 0;
    for (const auto& group : groups) {
        rowIDs.push_back(group.front());
        widest = std::max(widest, group.size());
    }
    // At two columns, 4 panes make 2 rows and fit without scrolling; a fifth pane makes a third
    // row and switches to the scrolling grid.
    const bool splitMode = horizontalOverflow || (widest < 4 && groups.size() < 3);

    auto* split = new ResizableSplitView(
        SplitAxis::vertical, ResizableSplitView::rowWeightsOf(m_state->proportions()),
        ResizableSplitView::rowWeightsSetterOf(m_state->proportions()),
        [this, groups, rowIDs, colsPerRow, horizontalOverflow](const QUuid& rowID) -> QWidget* {
            // The lambda holds its own copies of groups and rowIDs, since the split keeps the
            // factory after this method has returned.
            const auto at = std::find(rowIDs.begin(), rowIDs.end(), rowID);
            if (at == rowIDs.end())
                return new EmptyPanePlaceholder(m_state->layouts());
            const auto& group = groups[std::size_t(at - rowIDs.begin())];
            const double n = double(group.size());
            const double c = double(colsPerRow);
            std::function<double(double)> width;
            // Keeps about colsPerRow panes in sight: 5 panes at 3 columns in a width of 900 get
            // 900 * 5 / 3 = 1500, or 300 each at equal weights, less the dividers.
            if (horizontalOverflow)
                width = [n, c](double w) { return std::max(w, w * n / c); };
            return buildRow(group, width, nullptr);
        },
        ResizableSplitView::Options{kCollapsedSize, kMinPaneSize, kDividerThickness});
    m_splits.emplace_back(split);
    m_rowSplit = split;
    split->setCollapsedIDs(collapsedRows(groups));
    split->setPaneIDs(rowIDs);

    if (splitMode) {
        m_mode = Mode::split;
        m_verticalScroll = nullptr;
        split->setParent(this);
        return split;
    }
    m_mode = Mode::scrollingGrid;
    const double rows = double(groups.size());
    auto* area = new SizedScrollArea(
        Qt::Vertical,
        [rows](QSize outer) {
            const double h = outer.height();
            // This is the height of all rows together; the split inside still divides it by the
            // row weights, so single rows may be taller or shorter.
            return std::max(std::max(h * kScrollingRowShare, kMinRowHeight) * rows, h);
        },
        split, this);
    m_verticalScroll = area;
    return area;
}

QWidget* TerminalGridView::buildCustomGrid()
{
    const int rows = m_state->layouts().customGridRows();
    const int columns = std::max(m_state->layouts().customGridColumns(), 1);
    const auto& panes = m_state->layouts().paneList();
    std::vector<std::vector<QUuid>> groups;
    for (int i = 0; i < rows; ++i) {
        // Rows are filled in pane order until the panes run out: 7 panes at 3 columns give groups
        // of 3, 3 and 1, and further rows are not made. So no group is empty, which the front()
        // calls here and in LazyRows depend on.
        const std::size_t from = std::size_t(i) * std::size_t(columns);
        if (from >= panes.size())
            break;
        std::vector<QUuid> group;
        for (std::size_t j = from; j < std::min(panes.size(), from + std::size_t(columns)); ++j)
            group.push_back(panes[j].id);
        groups.push_back(std::move(group));
    }
    const std::set<QUuid> collapsed = collapsedRows(groups);
    std::function<double(double)> rowWidth;
    // Below three columns the function stays empty, and buildRow then returns the plain split
    // without a scroll area.
    if (columns >= 3)
        rowWidth = [columns](double w) {
            return std::max(w, std::max(columns * kMinColumnWidth, kMinScrollingRowWidth));
        };

    // Decided by the configured grid size, not by the number of panes present. The lazy grid has
    // no vertical split, so its rows have no dividers between them and ignore the row weights.
    if (rows * columns >= kLazyGridCells) {
        m_mode = Mode::lazyGrid;
        m_rowSplit = nullptr;
        auto* lazy = new LazyRows(this, groups, collapsed, columns);
        // The callback may hold the bare pointer because the scroll area owns lazy as its content.
        auto* area = new SizedScrollArea(
            Qt::Vertical, [lazy](QSize outer) { return lazy->extent(outer.height()); }, lazy, this);
        lazy->attach(area);
        m_verticalScroll = area;
        return area;
    }

    std::vector<QUuid> rowIDs;
    for (const auto& group : groups)
        rowIDs.push_back(group.front());
    auto* split = new ResizableSplitView(
        SplitAxis::vertical, ResizableSplitView::rowWeightsOf(m_state->proportions()),
        ResizableSplitView::rowWeightsSetterOf(m_state->proportions()),
        [this, groups, rowIDs, rowWidth](const QUuid& rowID) -> QWidget* {
            const auto at = std::find(rowIDs.begin(), rowIDs.end(), rowID);
            if (at == rowIDs.end())
                return new EmptyPanePlaceholder(m_state->layouts());
            return buildRow(groups[std::size_t(at - rowIDs.begin())], rowWidth, nullptr);
        },
        ResizableSplitView::Options{kCollapsedSize, kMinPaneSize, kDividerThickness});
    m_splits.emplace_back(split);
    m_rowSplit = split;
    split->setCollapsedIDs(collapsed);
    split->setPaneIDs(rowIDs);
    m_mode = Mode::customSplit;
    // The floor applies to the rows' total height; a taller viewport is filled completely.
    const double minimum = rows * kMinRowHeight;
    auto* area = new SizedScrollArea(
        Qt::Vertical, [minimum](QSize outer) { return std::max(minimum, double(outer.height())); }, split, this);
    m_verticalScroll = area;
    return area;
}

void TerminalGridView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // No layout manager places the arrangement, so it has to follow the grid's size here.
    if (m_arrangement)
        m_arrangement->setGeometry(rect());
}

} // namespace vantile
