/*
 * Lays panes out along one axis with draggable dividers between them, sized by weights that live
 * outside the view. Each pane id owns a cell, a frame holding the pane's content with a glow and a
 * grip above it, while dividers belong to positions. Changed ids, changed collapsed ids, a resize
 * or a drag all end in relayout(), which reads the weights through the getter and places
 * everything. A drag first turns its delta into two new weights and hands them to the setter, so
 * the layout follows what was stored.
 */
#include "grid/ResizableSplitView.h"

#include "grid/DividerHandle.h"
#include "grid/DragHandleModifier.h"
#include "model/ProportionsStore.h"
#include "model/QtColor.h"
#include "theme/AppTheme.h"
#include "theme/ThemePreset.h"

#include <QLinearGradient>
#include <QPainter>
#include <QResizeEvent>

#include <algorithm>
#include <cmath>

namespace vantile {

namespace {

QColor accentColour(double opacity)
{
    return toQColor(accent(AppTheme::currentPreset()), opacity);
}

// The accent fading in towards the pane's divider.
class EdgeGlow final : public QWidget {
public:
    EdgeGlow(SplitAxis axis, QWidget* parent)
        : QWidget(parent)
        , m_axis(axis)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    // The last pane's divider lies before it: the glow runs the other way.
    void setTowardsStart(bool towardsStart)
    {
        // Relayout calls this on each pass; the check avoids a repaint when the direction stays
        // the same.
        if (m_towardsStart != towardsStart) {
            m_towardsStart = towardsStart;
            update();
        }
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        QPointF from(0, 0);
        QPointF to = m_axis == SplitAxis::horizontal ? QPointF(width(), 0) : QPointF(0, height());
        // Swapping the ends moves the strong colour from the right or bottom edge to the left or
        // top one; the colour stops stay as they are.
        if (m_towardsStart)
            std::swap(from, to);
        QLinearGradient gradient(from, to);
        gradient.setColorAt(0, accentColour(0));
        gradient.setColorAt(1, accentColour(ResizableSplitView::kGlowOpacity));
        painter.fillRect(rect(), gradient);
    }

private:
    SplitAxis m_axis;
    bool m_towardsStart = false;
};

// Three short strokes across the split axis, where the pane meets its divider.
class Grip final : public QWidget {
public:
    static constexpr int kLength = 9;
    static constexpr int kDepth = 7;

    Grip(SplitAxis axis, QWidget* parent)
        : QWidget(parent)
        , m_axis(axis)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAccessibleName(QStringLiteral("line.3.horizontal"));
        setToolTip(accessibleName());
        resize(sizeHint());
    }
    QSize sizeHint() const override
    {
        return m_axis == SplitAxis::horizontal ? QSize(kDepth, kLength) : QSize(kLength, kDepth);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(accentColour(ResizableSplitView::kGripOpacity), 1.2, Qt::SolidLine, Qt::RoundCap));
        for (int i = 0; i < 3; ++i) {
            // The strokes lie at 1, 3.5 and 6, which leaves one pixel at either side of the depth
            // of 7.
            const double at = 1 + i * 2.5;
            if (m_axis == SplitAxis::horizontal)
                painter.drawLine(QPointF(at, 1), QPointF(at, height() - 1));
            else
                painter.drawLine(QPointF(1, at), QPointF(width() - 1, at));
        }
    }

private:
    SplitAxis m_axis;
};

} // namespace

// Owns one pane's frame, and through Qt parentage whatever is still inside it. The frame must stay
// the first member, since the glow and grip are built as its children and members initialise in
// declaration order.
struct ResizableSplitView::Cell {
    Cell(SplitAxis axis, QWidget* parent, QWidget* paneContent)
        : frame(new QWidget(parent))
        , content(paneContent)
        , glow(new EdgeGlow(axis, frame))
        , grip(new Grip(axis, frame))
    {
        if (content)
            content->setParent(frame);
        glow->hide();
        grip->hide();
        frame->show();
        // Changing a widget's parent hides it, so the content has to be shown again.
        if (content)
            content->show();
    }
    // Deletes the content too if it is still a child of the frame, so content that should live on
    // must be moved out first. If Qt has already destroyed the frame, the guarded pointer is null
    // and the delete does nothing.
    ~Cell() { delete frame.data(); }
    Cell(const Cell&) = delete;
    Cell& operator=(const Cell&) = delete;

    QPointer<QWidget> frame;
    QPointer<QWidget> content;
    EdgeGlow* glow;
    Grip* grip;
    bool compact = false;
};

ResizableSplitView::ResizableSplitView(SplitAxis axis, WeightsGetter weights, WeightsSetter setWeights,
                                       ContentFactory content, Options options, QWidget* parent)
    : QWidget(parent)
    , m_axis(axis)
    , m_weights(std::move(weights))
    , m_setWeights(std::move(setWeights))
    , m_content(std::move(content))
    , m_options(options)
{
}

ResizableSplitView::~ResizableSplitView()
{
    // Runs before the cells are destroyed, while their content still exists to be handed back.
    for (auto& [id, cell] : m_cells)
        releaseContent(id, *cell);
}

// Offers the content to the release callback only while this cell still holds it: content that was
// destroyed or has been given another parent is skipped. Without a callback it stays in the frame
// and is deleted with it.
void ResizableSplitView::releaseContent(const QUuid& id, Cell& cell)
{
    if (m_release && cell.content && cell.content->parentWidget() == cell.frame)
        m_release(id, cell.content);
}

// The returned function holds a reference, so the store must outlive it; each call reads the
// current weights. The three functions below hold their store the same way.
ResizableSplitView::WeightsGetter ResizableSplitView::paneWeightsOf(ProportionsStore& proportions)
{
    return [&proportions] { return proportions.paneProportions(); };
}

ResizableSplitView::WeightsSetter ResizableSplitView::paneWeightsSetterOf(ProportionsStore& proportions)
{
    return [&proportions](PaneWeights weights) { proportions.setPaneProportions(std::move(weights)); };
}

ResizableSplitView::WeightsGetter ResizableSplitView::rowWeightsOf(ProportionsStore& proportions)
{
    return [&proportions] { return proportions.rowProportions(); };
}

ResizableSplitView::WeightsSetter ResizableSplitView::rowWeightsSetterOf(ProportionsStore& proportions)
{
    return [&proportions](PaneWeights weights) { proportions.setRowProportions(std::move(weights)); };
}

std::vector<double> ResizableSplitView::paneSizes(double available, const std::vector<QUuid>& paneIDs,
                                                  const PaneWeights& weights, const std::set<QUuid>& collapsedIDs,
                                                  double collapsedSize)
{
    return SplitSizing::compute(available, paneIDs, weights, collapsedIDs, collapsedSize).sizes;
}

// Cells of ids that stay are kept with their widgets, even when the order changes, and the factory
// runs only for new ids. All cells must exist before relayout(), which looks each id up with at()
// and would throw on a missing one.
void ResizableSplitView::setPaneIDs(std::vector<QUuid> paneIDs)
{
    m_paneIDs = std::move(paneIDs);
    const std::set<QUuid> wanted(m_paneIDs.begin(), m_paneIDs.end());
    for (auto it = m_cells.begin(); it != m_cells.end();) {
        if (wanted.count(it->first)) {
            ++it;
        } else {
            // Must come before the erase, which deletes the frame and anything left in it.
            releaseContent(it->first, *it->second);
            it = m_cells.erase(it);
        }
    }
    for (const QUuid& id : m_paneIDs) {
        if (!m_cells.count(id))
            m_cells.emplace(id, std::make_unique<Cell>(m_axis, this, m_content ? m_content(id) : nullptr));
    }
    rebuildDividers();
    relayout();
}

void ResizableSplitView::setCollapsedIDs(std::set<QUuid> collapsedIDs)
{
    m_collapsedIDs = std::move(collapsedIDs);
    relayout();
}

void ResizableSplitView::rebuildDividers()
{
    const std::size_t wanted = m_paneIDs.empty() ? 0 : m_paneIDs.size() - 1;
    // Dividers are kept by position, so one being dragged survives a change
    // of the ids behind it.
    while (m_dividers.size() > wanted) {
        delete m_dividers.back();
        m_dividers.pop_back();
    }
    while (m_dividers.size() < wanted) {
        // The captured index stays right because dividers are added and removed only at the back.
        const std::size_t index = m_dividers.size();
        auto* handle = new DividerHandle(m_axis, this);
        new DragHandleModifier(
            m_axis, [this, index](double delta) { dividerMoved(index, delta); }, handle);
        handle->show();
        m_dividers.push_back(handle);
    }
}

double ResizableSplitView::extent() const
{
    return m_axis == SplitAxis::horizontal ? width() : height();
}

// The length left for panes once the dividers are taken off: with an extent of 800, three panes
// and a thickness of 4, it is 792. The floor of 1 keeps it positive when the view is tiny or not
// yet sized.
double ResizableSplitView::available() const
{
    const double dividers = m_options.dividerThickness * double(m_paneIDs.empty() ? 0 : m_paneIDs.size() - 1);
    return std::max(extent() - dividers, 1.0);
}

void ResizableSplitView::relayout()
{
    const PaneWeights weights = m_weights ? m_weights() : PaneWeights();
    const double space = available();
    const std::vector<double> sizes = paneSizes(space, m_paneIDs, weights, m_collapsedIDs, m_options.collapsedSize);
    const int cross = m_axis == SplitAxis::horizontal ? height() : width();
    const auto place = [&](QWidget* widget, int start, int length) {
        if (m_axis == SplitAxis::horizontal)
            widget->setGeometry(start, 0, length, cross);
        else
            widget->setGeometry(0, start, cross, length);
    };

    double position = 0;
    for (std::size_t i = 0; i < m_paneIDs.size(); ++i) {
        const QUuid& id = m_paneIDs[i];
        const double size = i < sizes.size() ? sizes[i] : space / double(m_paneIDs.size());
        Cell& cell = *m_cells.at(id);
        const int start = int(std::lround(position));
        // Rounds both edges rather than the size, so errors don't add up. Leaving dividers aside,
        // three panes of 33.33 in 100 get edges 0, 33, 67 and 100, thus lengths 33, 34 and 33.
        const int length = std::max(int(std::lround(position + size)) - start, 0);
        place(cell.frame, start, length);
        const QRect inside(0, 0, cell.frame->width(), cell.frame->height());
        if (cell.content)
            cell.content->setGeometry(inside);

        // A collapsed pane is small on purpose, so it doesn't count as compact.
        cell.compact = !m_collapsedIDs.count(id) && size <= m_options.minPaneSize * kCompactFactor;
        // Only the last of several panes glows towards its start; a single pane keeps the forward
        // direction.
        cell.glow->setTowardsStart(i + 1 == m_paneIDs.size() && i > 0);
        cell.glow->setGeometry(inside);
        cell.glow->setVisible(cell.compact);
        const QSize grip = cell.grip->sizeHint();
        if (m_axis == SplitAxis::horizontal)
            cell.grip->setGeometry(inside.width() - int(kGripPadding) - grip.width(),
                                   (inside.height() - grip.height()) / 2, grip.width(), grip.height());
        else
            cell.grip->setGeometry((inside.width() - grip.width()) / 2,
                                   inside.height() - int(kGripPadding) - grip.height(), grip.width(), grip.height());
        cell.grip->setVisible(cell.compact);
        cell.glow->raise();
        cell.grip->raise();

        position += size;
        if (i < m_dividers.size()) {
            const double margin = DividerHandle::kHitMargin;
            // The handle overlaps both neighbours by the margin, yet the position advances by the
            // thickness alone. With a pane ending at 200, a thickness of 4 and a margin of 3, the
            // handle spans 197 to 207 and the next pane starts at 204. Raising it keeps the
            // overlapping parts above the frames.
            const int from = int(std::lround(position - margin));
            const int to = int(std::lround(position + m_options.dividerThickness + margin));
            place(m_dividers[i], from, to - from);
            m_dividers[i]->raise();
            position += m_options.dividerThickness;
        }
    }
}

void ResizableSplitView::dividerMoved(std::size_t index, double delta)
{
    // The divider needs a pane on both sides; otherwise the drag is ignored.
    if (index + 1 >= m_paneIDs.size())
        return;
    const QUuid left = m_paneIDs[index];
    const QUuid right = m_paneIDs[index + 1];
    PaneWeights weights = m_weights ? m_weights() : PaneWeights();
    const auto stored = [&](const QUuid& id) {
        const auto found = weights.find(id);
        // A pane without a stored weight counts as 1. After a drag both neighbours have explicit
        // entries, and the other panes' entries are passed on unchanged.
        return found == weights.end() ? 1.0 : found->second;
    };
    const SplitSizing sizing = SplitSizing::compute(available(), m_paneIDs, weights, m_collapsedIDs,
                                                    m_options.collapsedSize);
    const SplitSizing::WeightPair pair = sizing.dragDivider(delta, stored(left), stored(right), m_options.minPaneSize);
    weights[left] = pair.left;
    weights[right] = pair.right;
    if (m_setWeights)
        m_setWeights(std::move(weights));
    // Comes after the setter because relayout() fetches the weights again instead of using the
    // local copy.
    relayout();
}

QWidget* ResizableSplitView::cell(const QUuid& id) const
{
    const auto found = m_cells.find(id);
    return found == m_cells.end() ? nullptr : found->second->frame.data();
}

// Null for an unknown id, for a pane the factory gave no widget, and once the widget has been
// destroyed.
QWidget* ResizableSplitView::content(const QUuid& id) const
{
    const auto found = m_cells.find(id);
    return found == m_cells.end() ? nullptr : found->second->content.data();
}

// Answers as of the last relayout; an unknown id is not compact.
bool ResizableSplitView::isCompact(const QUuid& id) const
{
    const auto found = m_cells.find(id);
    return found != m_cells.end() && found->second->compact;
}

DividerHandle* ResizableSplitView::divider(std::size_t index) const
{
    return index < m_dividers.size() ? m_dividers[index] : nullptr;
}

void ResizableSplitView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    relayout();
}

} // namespace vantile
