// Pane and row weights: what the dividers were dragged to, kept per layout
// in the defaults as arrays in pane (or row) order.
#include "model/LayoutStore.h"

#include "platform/qt/DefaultsStore.h"

#include <QJsonArray>

namespace vantile {

namespace {

// Keeps pane and row weights in two maps keyed by pane id and carries them to and from the
// defaults under one key per layout. A row is identified by its first pane. Each write through the
// setters schedules a delayed save, while flushProportionsPersist() saves at once. Neither writes
// anything until startProportionsPersistence() has loaded the saved weights and opened the gate.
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

QJsonArray weightsJson(const std::vector<QUuid>& ids, const LayoutStore::Proportions& weights)
{
    QJsonArray array;
    // Only the order links a weight to its pane, since new panes get fresh ids. A pane with no
    // entry is written as 1.0: for A, B, C with just B set to 2, the array is 1, 2, 1.
    for (const QUuid& id : ids) {
        const auto found = weights.find(id);
        array.append(found == weights.end() ? 1.0 : found->second);
    }
    return array;
}

// The stored weights laid onto the ids in order; nothing when the stored
// value is not an array of numbers.
std::optional<LayoutStore::Proportions> loadedWeights(const DefaultsStore& defaults, const QString& key,
                                                      const std::vector<QUuid>& ids,
                                                      const LayoutStore::Proportions& current)
{
    const std::optional<QJsonArray> stored = defaults.arrayValue(key);
    if (!stored)
        return std::nullopt;
    // All or nothing: a single element that is not a number rejects the whole array before any
    // weight is touched.
    for (const QJsonValue& value : *stored)
        if (!value.isDouble())
            return std::nullopt;
    // Starts from the present weights, so panes beyond a shorter stored array keep theirs: with 3
    // panes and 2 stored numbers, the third is unchanged. Surplus numbers are ignored.
    LayoutStore::Proportions weights = current;
    for (std::size_t i = 0; i < ids.size() && i < std::size_t(stored->size()); ++i)
        weights[ids[i]] = stored->at(qsizetype(i)).toDouble();
    return weights;
}

std::vector<QUuid> idsOf(const std::vector<PaneInfo>& panes)
{
    std::vector<QUuid> ids;
    ids.reserve(panes.size());
    for (const PaneInfo& pane : panes)
        ids.push_back(pane.id);
    return ids;
}

} // namespace

void LayoutStore::setPaneProportions(Proportions value)
{
    assignObserved(*this, m_paneProportions, std::move(value), &LayoutStore::paneProportionsChanged,
                   [this] { scheduleProportionsPersist(); });
}

void LayoutStore::setRowProportions(Proportions value)
{
    assignObserved(*this, m_rowProportions, std::move(value), &LayoutStore::rowProportionsChanged,
                   [this] { scheduleProportionsPersist(); });
}

// Takes the pane at the start of each row: 5 panes at 3 per row give the ids at index 0 and 3. The
// last row may be short.
std::vector<QUuid> LayoutStore::buildRowIDs() const
{
    const auto perRow = std::size_t(columnsPerRow(currentLayout(), customGridColumns()));
    std::vector<QUuid> rows;
    for (std::size_t i = 0; i < paneList().size(); i += perRow)
        rows.push_back(paneList()[i].id);
    return rows;
}

void LayoutStore::scheduleProportionsPersist()
{
    if (!m_proportionsPersistenceEnabled)
        return;
    // Layout, ids and weights are read when the task runs, not when it is scheduled.
    schedulePersist(m_proportionsPersistTask, kProportionsSaveDelay, [this] { persistProportionsNow(); });
}

void LayoutStore::persistProportionsNow()
{
    // Tested again because flushProportionsPersist() comes here without passing through the
    // scheduling.
    if (!m_proportionsPersistenceEnabled)
        return;
    savePaneProportions();
    saveRowProportions();
}

void LayoutStore::flushProportionsPersist()
{
    // The handle is replaced by an empty one and the write follows at once, without waiting for
    // kProportionsSaveDelay.
    m_proportionsPersistTask = TaskHandle();
    persistProportionsNow();
}

void LayoutStore::savePaneProportions()
{
    // With no panes the layout's stored weights stay as they were.
    if (paneList().empty())
        return;
    m_defaults.setValue(paneKey(currentLayout()), weightsJson(currentPaneIDs(), paneProportions()));
}

void LayoutStore::saveRowProportions()
{
    if (paneList().empty())
        return;
    m_defaults.setValue(rowKey(currentLayout()), weightsJson(buildRowIDs(), rowProportions()));
}

// With nothing usable stored for this layout, the setter is not called and the weights in memory
// stay.
void LayoutStore::loadPaneProportions()
{
    if (auto weights = loadedWeights(m_defaults, paneKey(currentLayout()), idsOf(paneList()), paneProportions()))
        setPaneProportions(std::move(*weights));
}

void LayoutStore::loadRowProportions()
{
    if (auto weights = loadedWeights(m_defaults, rowKey(currentLayout()), buildRowIDs(), rowProportions()))
        setRowProportions(std::move(*weights));
}

void LayoutStore::resetProportionsForCurrentLayout()
{
    // Works on a copy of the map, so weights of ids outside the list survive; only the current
    // panes, and below them the current rows, go back to 1.0.
    Proportions panes = paneProportions();
    for (const PaneInfo& pane : paneList())
        panes[pane.id] = 1.0;
    setPaneProportions(std::move(panes));
    Proportions rows = rowProportions();
    for (const QUuid& id : buildRowIDs())
        rows[id] = 1.0;
    setRowProportions(std::move(rows));
}

void LayoutStore::startProportionsPersistence()
{
    // What launch built or restored is replaced by the layout's saved
    // weights; only changes from here on are written.
    setPaneProportions({});
    setRowProportions({});
    // Loading follows the clearing because it builds on the present weights; anything left over
    // would survive for panes the stored array does not reach.
    loadPaneProportions();
    loadRowProportions();
    // Set last: the setters above ask for a save, and while this is false
    // scheduleProportionsPersist() returns early, so the emptied maps cause no write.
    m_proportionsPersistenceEnabled = true;
}

// The id is dropped from both maps because the pane may also have stood for its row. The next pane
// then heads that row under its own id, and without an entry it is saved as 1.0.
void LayoutStore::forgetProportions(QUuid paneID)
{
    Proportions pane = paneProportions();
    pane.erase(paneID);
    setPaneProportions(std::move(pane));
    Proportions row = rowProportions();
    row.erase(paneID);
    setRowProportions(std::move(row));
}

} // namespace vantile
