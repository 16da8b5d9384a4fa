#pragma once

#include "grid/SplitSizing.h"

#include <QPointer>
#include <QUuid>
#include <QWidget>

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <vector>

namespace vantile {

class ProportionsStore;
class DividerHandle;
class DragHandleModifier;

// Lays a list of panes out along one axis with a draggable divider between
// neighbours. The split keeps no sizes: they come from weights read through
// a getter on every layout, and a divider drag writes the two neighbours'
// new weights through the setter, so the owner of the weights (the model)
// decides what is kept. Collapsed panes take a fixed size. A pane squeezed
// to about its minimum size shows an accent glow at its divider's edge and a
// grip mark. Cells are kept by pane id: changing the ids keeps the content
// of the panes that stay.
class ResizableSplitView : public QWidget {
    Q_OBJECT
public:
    using WeightsGetter = std::function<PaneWeights()>;
    using WeightsSetter = std::function<void(PaneWeights)>;
    // Builds the content of one pane; the split takes ownership.
    using ContentFactory = std::function<QWidget*(const QUuid&)>;
    // Offered the content of a cell about to go (its pane left the split, or
    // the split itself goes): an owner that keeps pane views by id takes it
    // (re-parents it) here; content left in the cell is deleted with it.
    using ContentReleaser = std::function<void(const QUuid&, QWidget*)>;

    struct Options {
        double collapsedSize = 34;
        double minPaneSize = 100;
        double dividerThickness = 6;
    };
    // A pane at or below this share above the minimum size counts as compact.
    static constexpr double kCompactFactor = 1.08;
    static constexpr double kGlowOpacity = 0.18;
    static constexpr double kGripOpacity = 0.5;
    static constexpr double kGripPadding = 4;

    ResizableSplitView(SplitAxis axis, WeightsGetter weights, WeightsSetter setWeights, ContentFactory content,
                       Options options, QWidget* parent = nullptr);
    ~ResizableSplitView() override;

    // Getter and setter over the layout store's pane or row weights; the
    // store outlives every split.
    static WeightsGetter paneWeightsOf(ProportionsStore& proportions);
    static WeightsSetter paneWeightsSetterOf(ProportionsStore& proportions);
    static WeightsGetter rowWeightsOf(ProportionsStore& proportions);
    static WeightsSetter rowWeightsSetterOf(ProportionsStore& proportions);

    // The size of every pane along the axis for the available size (the
    // extent less the dividers).
    static std::vector<double> paneSizes(double available, const std::vector<QUuid>& paneIDs,
                                         const PaneWeights& weights, const std::set<QUuid>& collapsedIDs,
                                         double collapsedSize);

    SplitAxis axis() const { return m_axis; }
    const Options& options() const { return m_options; }
    const std::vector<QUuid>& paneIDs() const { return m_paneIDs; }
    void setPaneIDs(std::vector<QUuid> paneIDs);
    void setContentReleaser(ContentReleaser releaser) { m_release = std::move(releaser); }
    const std::set<QUuid>& collapsedIDs() const { return m_collapsedIDs; }
    void setCollapsedIDs(std::set<QUuid> collapsedIDs);

    // The extent along the axis less the dividers, at least 1.
    double available() const;
    // Lays the cells out again from the current weights; call when another
    // party changed them.
    void relayout();

    // The cell of a pane (its content fills it), or null.
    QWidget* cell(const QUuid& id) const;
    QWidget* content(const QUuid& id) const;
    bool isCompact(const QUuid& id) const;
    std::size_t dividerCount() const { return m_dividers.size(); }
    // The divider after the pane at `index`.
    DividerHandle* divider(std::size_t index) const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    struct Cell;

    void releaseContent(const QUuid& id, Cell& cell);
    void rebuildDividers();
    void dividerMoved(std::size_t index, double delta);
    double extent() const;

    SplitAxis m_axis;
    WeightsGetter m_weights;
    WeightsSetter m_setWeights;
    ContentFactory m_content;
    ContentReleaser m_release;
    Options m_options;
    std::vector<QUuid> m_paneIDs;
    std::set<QUuid> m_collapsedIDs;
    std::map<QUuid, std::unique_ptr<Cell>> m_cells;
    std::vector<DividerHandle*> m_dividers;
};

} // namespace vantile
