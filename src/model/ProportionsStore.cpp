// Pane and row weights: what the dividers were dragged to, kept per layout
// in the defaults as arrays in pane (or row) order.
#include "model/ProportionsStore.h"
#include "model/LayoutStore.h"

#include "platform/qt/DefaultsStore.h"

#include <QJsonArray>

namespace vantile {

namespace {

// The layout's raw string is part of the key, as in "paneProportions_2 Columns", so changing that
// string would leave the saved weights behind under the old key.
QString paneKey(LayoutType layout)
{
    return QStringLiteral("paneProportions_")
        + QString::fromUtf8(toString(layout).data(), qsizetype(toString(layout).size()));
}

QString rowKey(LayoutType layout)
{
    return QStringLiteral("rowProportions_")
        + QString::fromUtf8(toString(layout).data(), qsizetype(toString(layout).size()));
}

// Only the position ties a stored weight to its pane, so the order of `ids` must match the one
// used on loading. An id without a weight is written as 1.0: for A, B, C with A at 1.5 and C at
// 0.5 the array is [1.5, 1.0, 0.5].
QJsonArray weightsJson(const std::vector<QUuid>& ids, const ProportionsStore::Proportions& weights)
{
    QJsonArray array;
    for (const QUuid& id : ids) {
        const auto found = weights.find(id);
        array.append(found == weights.end() ? 1.0 : found->second);
    }
    return array;
}

// The stored weights laid onto the ids in order; nothing when the stored
// value is not an array of numbers.
std::optional<ProportionsStore::Proportions> loadedWeights(const DefaultsStore& defaults, const QString& key,
                                                           const std::vector<QUuid>& ids,
                                                           const ProportionsStore::Proportions& current)
{
    const std::optional<QJsonArray> stored = defaults.arrayValue(key);
    if (!stored)
        return std::nullopt;
    // A single entry that is no number rejects the whole array, so a load never applies half of a
    // damaged value.
    for (const QJsonValue& value : *stored)
        if (!value.isDouble())
            return std::nullopt;
    // Starts from the current weights, so ids the array does not reach keep theirs. A stored [2,
    // 1] on three panes sets the first two and leaves the third; surplus entries are ignored.
    ProportionsStore::Proportions weights = current;
    for (std::size_t i = 0; i < ids.size() && i < std::size_t(stored->size()); ++i)
        weights[ids[i]] = stored->at(qsizetype(i)).toDouble();
    return weights;
}

} // namespace

// Both arguments are kept as references and have to outlive this object.
ProportionsStore::ProportionsStore(DefaultsStore& defaults, const LayoutStore& layouts)
    : m_defaults(defaults)
    , m_layouts(layouts)
{
}

ProportionsStore::~ProportionsStore() = default;

void ProportionsStore::setPaneProportions(Proportions value)
{
    assignObserved(*this, m_paneProportions, std::move(value), &ProportionsStore::paneProportionsChanged,
                   [this] { scheduleProportionsPersist(); });
}

void ProportionsStore::setRowProportions(Proportions value)
{
    assignObserved(*this, m_rowProportions, std::move(value), &ProportionsStore::rowProportionsChanged,
                   [this] { scheduleProportionsPersist(); });
}

std::vector<QUuid> ProportionsStore::buildRowIDs() const
{
    // With 5 panes and 2 per row the rows start at panes 0, 2 and 4, the last row being short.
    // columnsPerRow is at least 1, so the loop moves on.
    const auto perRow = std::size_t(columnsPerRow(m_layouts.currentLayout(), m_layouts.customGridColumns()));
    std::vector<QUuid> rows;
    for (std::size_t i = 0; i < m_layouts.paneList().size(); i += perRow)
        rows.push_back(m_layouts.paneList()[i].id);
    return rows;
}

void ProportionsStore::scheduleProportionsPersist()
{
    // Until startProportionsPersistence has run, changes stay in memory and schedule nothing.
    if (!m_proportionsPersistenceEnabled)
        return;
    schedulePersist(m_proportionsPersistTask, kProportionsSaveDelay, [this] { persistProportionsNow(); });
}

void ProportionsStore::persistProportionsNow()
{
    // Checked here too, because flushProportionsPersist comes straight here without passing
    // through the scheduling.
    if (!m_proportionsPersistenceEnabled)
        return;
    savePaneProportions();
    saveRowProportions();
}

void ProportionsStore::flushProportionsPersist()
{
    // The handle of the delayed save is dropped first, since the write below already covers what
    // it would have saved.
    m_proportionsPersistTask = TaskHandle();
    persistProportionsNow();
}

void ProportionsStore::savePaneProportions()
{
    // With no panes the layout's stored weights stay as they were.
    if (m_layouts.paneList().empty())
        return;
    // Layout and pane order are read at the time of writing, not when the weight changed, so a
    // delayed save goes under the layout shown by then.
    m_defaults.setValue(paneKey(m_layouts.currentLayout()), weightsJson(m_layouts.currentPaneIDs(), paneProportions()));
}

void ProportionsStore::saveRowProportions()
{
    if (m_layouts.paneList().empty())
        return;
    m_defaults.setValue(rowKey(m_layouts.currentLayout()), weightsJson(buildRowIDs(), rowProportions()));
}

void ProportionsStore::loadPaneProportions()
{
    // With no usable stored value the setter is not called, and the weights stay as they are.
    if (auto weights = loadedWeights(m_defaults, paneKey(m_layouts.currentLayout()), m_layouts.currentPaneIDs(),
                                     paneProportions()))
        setPaneProportions(std::move(*weights));
}

void ProportionsStore::loadRowProportions()
{
    if (auto weights = loadedWeights(m_defaults, rowKey(m_layouts.currentLayout()), buildRowIDs(), rowProportions()))
        setRowProportions(std::move(*weights));
}

void ProportionsStore::resetProportionsForCurrentLayout()
{
    // Works on a copy of the full map, so entries for ids outside the layout shown are left alone.
    Proportions panes = paneProportions();
    for (const PaneInfo& pane : m_layouts.paneList())
        panes[pane.id] = 1.0;
    setPaneProportions(std::move(panes));
    Proportions rows = rowProportions();
    for (const QUuid& id : buildRowIDs())
        rows[id] = 1.0;
    setRowProportions(std::move(rows));
}

void ProportionsStore::startProportionsPersistence()
{
    // What launch built or restored is replaced by the layout's saved
    // weights; only changes from here on are written.
    setPaneProportions({});
    // Both maps are emptied before loading because loadedWeights builds on the current weights;
    // otherwise launch values would survive wherever the stored array is missing or short.
    setRowProportions({});
    loadPaneProportions();
    loadRowProportions();
    // Set last on purpose: the setters above would otherwise schedule a save while the maps are
    // being emptied and refilled, and an empty map is written as 1.0 for each pane.
    m_proportionsPersistenceEnabled = true;
}

void ProportionsStore::forgetProportions(QUuid paneID)
{
    Proportions pane = paneProportions();
    pane.erase(paneID);
    setPaneProportions(std::move(pane));
    // The same id may also name a row, if the pane was the first in it; erasing an id that has no
    // entry does nothing.
    Proportions row = rowProportions();
    row.erase(paneID);
    setRowProportions(std::move(row));
}

void ProportionsStore::transferProportions(QUuid from, QUuid to)
{
    // The loop runs the same steps twice, first through the pane getter and setter, then through
    // the row ones.
    for (auto [get, set] : {std::pair{&ProportionsStore::paneProportions, &ProportionsStore::setPaneProportions},
                            std::pair{&ProportionsStore::rowProportions, &ProportionsStore::setRowProportions}}) {
        Proportions weights = (this->*get)();
        const auto found = weights.find(from);
        if (found == weights.end()) {
            (this->*set)(std::move(weights));
            // With no weight under `from` there is nothing to hand over, and a weight `to` already
            // has stays.
            continue;
        }
        // Copied out before the erase, which makes `found` invalid.
        const double weight = found->second;
        weights.erase(found);
        (this->*set)(weights);
        // The setter runs twice, so observers first see the map without `from` and then with the
        // weight under `to`, replacing what `to` had. With `from` at 1.5 and `to` at 1.0 they see
        // {to: 1.0}, then {to: 1.5}.
        weights[to] = weight;
        (this->*set)(std::move(weights));
    }
}

} // namespace vantile
