/*
 * Checks how a length is shared among panes and how a dragged divider turns into new weights. Both
 * table-driven tests make fresh pane ids for a row and pass them to SplitSizing::compute with a
 * collapsed size of 34. The first compares the resulting sizes. The second drags a divider, puts
 * the returned pair back into the weights and computes again, so a drag is judged by where the
 * panes end up. The last test covers a minimum size too large for the pair.
 */
#include "grid/SplitSizing.h"
#include "grid/ResizableSplitView.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numeric>

namespace vantile {
namespace {

std::vector<QUuid> makeIDs(std::size_t n)
{
    std::vector<QUuid> ids;
    for (std::size_t i = 0; i < n; ++i)
        ids.push_back(QUuid::createUuid());
    return ids;
}

// Where the divider after pane `index` starts, dividers not counted.
double dividerAt(const std::vector<double>& sizes, std::size_t index)
{
    // The + 1 takes pane `index` itself into the sum, so index must be below sizes.size(). For
    // sizes {483, 34, 483} and index 1 the result is 517.
    return std::accumulate(sizes.begin(), sizes.begin() + std::ptrdiff_t(index) + 1, 0.0);
}

TEST(SplitSizingTest, PaneSizesFollowWeightsAndTheCollapsedShare)
{
    struct Row {
        const char* what;
        double available;
        std::vector<std::optional<double>> weights; // nullopt: no entry
        std::set<std::size_t> collapsed;
        std::vector<double> expected;
        double remaining;
    };
    // Three collapsed panes of 34 would need 102 of the 100 available. Held to half, they share 50
    // (16.67 each), and the two open panes split the other 50.
    const double third = 50.0 / 3;
    // `remaining` is what the open panes share: 1000 − 34 = 966 with one of three collapsed, so
    // 483 each. When every pane is collapsed it is the whole length, and without panes it is 1.
    const std::vector<Row> rows = {
        {"two panes without weights", 1000, {{}, {}}, {}, {500, 500}, 1000},
        {"weights 3 and 1", 1000, {3.0, 1.0}, {}, {750, 250}, 1000},
        {"one row of three collapsed", 1000, {{}, {}, {}}, {1}, {483, 34, 483}, 966},
        {"collapsed rows take at most half", 100, {{}, {}, {}, {}, {}}, {0, 2, 4}, {third, 25, third, 25, third}, 50},
        {"every pane collapsed: sized by weight", 1000, {1.0, 2.0, 1.0}, {0, 1, 2}, {250, 500, 250}, 1000},
        {"weights of 0 or below count as 0.01", 1000, {0.0, -5.0, 0.98}, {}, {10, 10, 980}, 1000},
        {"a non-finite weight counts as 1", 1000, {std::nan(""), 1.0}, {}, {500, 500}, 1000},
        {"available below 1 counts as 1", -20, {{}, {}}, {}, {0.5, 0.5}, 1},
        {"no panes", 1000, {}, {}, {}, 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const std::vector<QUuid> ids = makeIDs(row.weights.size());
        PaneWeights weights;
        std::set<QUuid> collapsed;
        for (std::size_t i = 0; i < ids.size(); ++i) {
            // A nullopt leaves the id out of the map, so compute has to supply the weight itself.
            if (row.weights[i])
                weights[ids[i]] = *row.weights[i];
            if (row.collapsed.count(i))
                collapsed.insert(ids[i]);
        }
        const SplitSizing sizing = SplitSizing::compute(row.available, ids, weights, collapsed, 34);
        // Must be fatal: the loop below indexes sizing.sizes by the expected length.
        ASSERT_EQ(sizing.sizes.size(), row.expected.size());
        for (std::size_t i = 0; i < row.expected.size(); ++i)
            EXPECT_NEAR(sizing.sizes[i], row.expected[i], 1e-9) << i;
        EXPECT_NEAR(sizing.remaining, row.remaining, 1e-9);
        // Compared without a tolerance: paneSizes has to return exactly the doubles that compute
        // does.
        EXPECT_EQ(ResizableSplitView::paneSizes(row.available, ids, weights, collapsed, 34), sizing.sizes);
    }
}

TEST(SplitSizingTest, ADividerFollowsThePointerInRowsOfAnyLength)
{
    struct Row {
        const char* what;
        std::size_t panes;
        std::size_t divider; // after this pane
        std::vector<double> weights; // empty: all 1
        std::set<std::size_t> collapsed;
        double delta;
        SplitSizing::WeightPair expected;
        double moved; // how far the divider moves, in points
    };
    // A point is worth the open panes' total weight divided by the space they share. With four
    // equal panes, +90 is 90 × 4 / 1000 = 0.36, giving 1.36 and 0.64. The 100 pt minimum is a
    // weight of 0.4 there, so +500 stops at 1.6 and 0.4 and the divider moves from 500 to 650
    // only.
    const std::vector<Row> rows = {
        // Two panes: the same numbers as pair / available.
        {"two equal panes, +600: the right one stops at 100 pt", 2, 0, {}, {}, 600, {1.8, 0.2}, 400},
        {"two equal panes, -600", 2, 0, {}, {}, -600, {0.2, 1.8}, -400},
        {"weights 3 and 1, +50", 2, 0, {3, 1}, {}, 50, {3.2, 0.8}, 50},
        {"four equal panes, +90", 4, 1, {}, {}, 90, {1.36, 0.64}, 90},
        {"four equal panes, -90 on the last divider", 4, 2, {}, {}, -90, {0.64, 1.36}, -90},
        {"four equal panes, +500: 100 pt left to the right one", 4, 1, {}, {}, 500, {1.6, 0.4}, 150},
        {"eight equal panes, +10", 8, 3, {}, {}, 10, {1.08, 0.92}, 10},
        {"beside a collapsed pane the rest share 966 pt", 3, 0, {}, {2}, 100, {1 + 200.0 / 966, 1 - 200.0 / 966}, 100},
        {"a non-finite change changes nothing", 2, 0, {}, {}, std::nan(""), {1, 1}, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const std::vector<QUuid> ids = makeIDs(row.panes);
        PaneWeights weights;
        std::set<QUuid> collapsed;
        for (std::size_t i = 0; i < ids.size(); ++i) {
            weights[ids[i]] = row.weights.empty() ? 1.0 : row.weights[i];
            if (row.collapsed.count(i))
                collapsed.insert(ids[i]);
        }
        const double available = 1000;
        const SplitSizing before = SplitSizing::compute(available, ids, weights, collapsed, 34);
        const QUuid left = ids[row.divider], right = ids[row.divider + 1];
        const SplitSizing::WeightPair pair = before.dragDivider(row.delta, weights[left], weights[right], 100);
        EXPECT_NEAR(pair.left, row.expected.left, 1e-9);
        EXPECT_NEAR(pair.right, row.expected.right, 1e-9);
        // A changed sum would change the total weight too, and with it the size of panes that do
        // not touch the divider.
        EXPECT_NEAR(pair.left + pair.right, weights[left] + weights[right], 1e-9) << "the pair keeps its sum";

        weights[left] = pair.left;
        weights[right] = pair.right;
        const SplitSizing after = SplitSizing::compute(available, ids, weights, collapsed, 34);
        EXPECT_NEAR(dividerAt(after.sizes, row.divider) - dividerAt(before.sizes, row.divider), row.moved, 1e-9);
        for (std::size_t i = 0; i < ids.size(); ++i) {
            // A collapsed pane is 34 pt, rightly below the 100 pt minimum that binds the open
            // ones.
            if (!collapsed.count(ids[i])) {
                EXPECT_GE(after.sizes[i], 100 - 1e-9) << "pane " << i;
            }
            if (i != row.divider && i != row.divider + 1) {
                EXPECT_NEAR(after.sizes[i], before.sizes[i], 1e-9) << "only the neighbours change";
            }
        }
    }
}

TEST(SplitSizingTest, TheMinimumIsCappedAtHalfThePair)
{
    // A minimum pane size beyond half the space would push both weights past
    // each other: each side keeps half the pair instead.
    const std::vector<QUuid> ids = makeIDs(2);
    const SplitSizing sizing = SplitSizing::compute(1000, ids, {}, {}, 34);
    // 800 of 1000 pt is a weight of 1.6, over half the pair's 2. Capped at 1 it leaves neither
    // side room to give, whichever way the divider is pulled.
    for (double delta : {-300.0, -1.0, 0.0, 1.0, 300.0}) {
        const SplitSizing::WeightPair pair = sizing.dragDivider(delta, 1, 1, 800);
        EXPECT_EQ(pair, (SplitSizing::WeightPair{1, 1})) << delta;
    }
    // Stored weights of 0 or below take part as 0.01, so the pair stays positive.
    const SplitSizing::WeightPair pair = sizing.dragDivider(0, -4, 0, 100);
    // Both weights become 0.01. The 100 pt minimum would be a weight of 0.2, so the cap at half
    // the pair applies and leaves 0.01 on each side.
    EXPECT_GT(pair.left, 0);
    EXPECT_GT(pair.right, 0);
}

} // namespace
} // namespace vantile
