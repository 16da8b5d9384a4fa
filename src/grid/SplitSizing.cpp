/*
 * Converts pane weights into sizes in points along one axis, and a divider drag back into weights.
 * The compute function sets aside the collapsed panes' size first, then splits the rest by weight
 * and records remaining and weightSum. A drag reads those two fields to price a point in weight,
 * so it needs a result computed for the current extent.
 */
#include "grid/SplitSizing.h"

#include <algorithm>
#include <cmath>

namespace vantile {

namespace {

double finiteOr(double value, double fallback)
{
    return std::isfinite(value) ? value : fallback;
}

} // namespace

double SplitSizing::weight(const PaneWeights& weights, const QUuid& id)
{
    const auto found = weights.find(id);
    const double value = found == weights.end() ? 1.0 : finiteOr(found->second, 1.0);
    return std::max(value, kMinWeight);
}

SplitSizing SplitSizing::compute(double available, const std::vector<QUuid>& ids, const PaneWeights& weights,
                                 const std::set<QUuid>& collapsed, double collapsedSize)
{
    SplitSizing result;
    if (ids.empty())
        return result;
    // The finite check has to come first, since std::max(NaN, 1.0) returns NaN.
    available = std::max(finiteOr(available, 1), 1.0);
    collapsedSize = std::max(finiteOr(collapsedSize, 0), 0.0);

    std::size_t collapsedCount = 0;
    for (const QUuid& id : ids)
        collapsedCount += collapsed.count(id);
    const bool honoured = collapsedCount < ids.size();
    if (!honoured)
        collapsedCount = 0;
    const auto isCollapsed = [&](const QUuid& id) { return honoured && collapsed.count(id) > 0; };

    // With 100 available and two collapsed panes of 34, the 68 wanted is cut to 50: each gets 25
    // and the others share 50.
    const double collapsedTotal = std::min(available * kMaxCollapsedShare, collapsedSize * double(collapsedCount));
    result.remaining = std::max(available - collapsedTotal, 1.0);
    const double oneCollapsed = collapsedCount == 0 ? 0 : collapsedTotal / double(collapsedCount);

    double sum = 0;
    for (const QUuid& id : ids) {
        if (!isCollapsed(id))
            sum += weight(weights, id);
    }
    result.weightSum = std::max(sum, kMinWeight);

    result.sizes.reserve(ids.size());
    for (const QUuid& id : ids)
        result.sizes.push_back(isCollapsed(id) ? oneCollapsed
                                               : result.remaining * weight(weights, id) / result.weightSum);
    return result;
}

SplitSizing::WeightPair SplitSizing::dragDivider(double delta, double leftWeight, double rightWeight,
                                                 double minPaneSize) const
{
    const double w1 = std::max(finiteOr(leftWeight, 1), kMinWeight);
    const double w2 = std::max(finiteOr(rightWeight, 1), kMinWeight);
    const double pair = w1 + w2;
    const double perPoint = weightSum / std::max(remaining, 1.0);
    // Capped at half the pair so that minimum never exceeds pair - minimum, which keeps the clamp
    // below in order.
    const double minimum = std::min(pair * 0.5, std::max(finiteOr(minPaneSize, 0), 0.0) * perPoint);
    // With weightSum 3 over 600 remaining, a point weighs 0.005, so a delta of 60 turns weights 1
    // and 1 into 1.3 and 0.7.
    double left = w1 + finiteOr(delta, 0) * perPoint;
    left = std::max(std::min(left, pair - minimum), minimum);
    return WeightPair{left, pair - left};
}

} // namespace vantile
