#pragma once

#include <QUuid>

#include <map>
#include <set>
#include <vector>

namespace vantile {

// Horizontal: panes side by side, dividers upright; vertical: panes stacked.
enum class SplitAxis { horizontal, vertical };

// Relative weight per pane id; an id without an entry weighs 1.
using PaneWeights = std::map<QUuid, double>;

// Sizes along a split's axis, derived from the weights: the split itself
// keeps none. Pure; every result is finite whatever the inputs.
struct SplitSizing {
    static constexpr double kMinWeight = 0.01;
    // Of the available size, collapsed panes take at most this share.
    static constexpr double kMaxCollapsedShare = 0.5;

    // One size per id, in order.
    std::vector<double> sizes;
    // The size the panes that are not collapsed share.
    double remaining = 1;
    // The sum of their weights, at least kMinWeight.
    double weightSum = kMinWeight;

    // A collapsed set covering every id is ignored: all panes are then sized
    // by weight.
    static SplitSizing compute(double available, const std::vector<QUuid>& ids, const PaneWeights& weights,
                               const std::set<QUuid>& collapsed, double collapsedSize);
    // The weight an id is sized by: its entry (1 when absent), at least kMinWeight.
    static double weight(const PaneWeights& weights, const QUuid& id);

    struct WeightPair {
        double left = 1;
        double right = 1;
        bool operator==(const WeightPair&) const = default;
    };
    // The two neighbours' weights after their divider moved by `delta` points.
    // The change is scaled by weightSum / remaining, so the divider moves by
    // `delta` whatever the number of panes in the split; the pair keeps its
    // sum, and each side keeps at least min(half the pair, the weight of
    // `minPaneSize` points).
    WeightPair dragDivider(double delta, double leftWeight, double rightWeight, double minPaneSize) const;
};

} // namespace vantile
