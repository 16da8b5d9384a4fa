// Pane and row weights: what the dividers were dragged to, kept per layout
// in the defaults as arrays in pane (or row) order.
#include "model/AppState.h"

#include "platform/qt/DefaultsStore.h"

#include <QJsonArray>

namespace vantile {

namespace {

// One key per layout, so switching layouts keeps each one's weights apart. resetAllSettings spells
// the same prefix itself; change them together.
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

// Only the position ties a weight to its pane, as ids are not stored. A pane without a weight
// counts as 1.0: ids A, B, C with only B set to 2.5 give [1.0, 2.5, 1.0].
QJsonArray weightsJson(const std::vector<QUuid>& ids, const AppState::Proportions& weights)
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
std::optional<AppState::Proportions> loadedWeights(const DefaultsStore& defaults, const QString& key,
                                                   const std::vector<QUuid>& ids, const AppState::Proportions& current)
{
    const std::optional<QJsonArray> stored = defaults.arrayValue(key);
    if (!stored)
        return std::nullopt;
    // One entry that is not a number rejects the whole array, so weights are never half applied.
    for (const QJsonValue& value : *stored)
        if (!value.isDouble())
            return std::nullopt;
    // Starts from the current weights, so ids beyond the stored array keep theirs. Two stored
    // numbers for three panes set the first two; surplus numbers are ignored.
    AppState::Proportions weights = current;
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

void AppState::setPaneProportions(Proportions value)
{
    assign(m_paneProportions, std::move(value), &AppState::paneProportionsChanged,
           [this] { scheduleProportionsPersist(); });
}

void AppState::setRowProportions(Proportions value)
{
    assign(m_rowProportions, std::move(value), &AppState::rowProportionsChanged,
           [this] { scheduleProportionsPersist(); });
}

// A row goes by the id of its first pane: seven panes at three per row give the ids at 0, 3 and 6.
// The column count must be at least 1, or the loop would not advance.
std::vector<QUuid> AppState::buildRowIDs() const
{
    const auto perRow = std::size_t(columnsPerRow(currentLayout(), customGridColumns()));
    std::vector<QUuid> rows;
    for (std::size_t i = 0; i < paneList().size(); i += perRow)
        rows.push_back(paneList()[i].id);
    return rows;
}

void AppState::scheduleProportionsPersist()
{
    if (!m_proportionsPersistenceEnabled)
        return;
    schedulePersist(m_proportionsPersistTask, kProportionsSaveDelay, &AppState::persistProportionsNow);
}

// The flag is checked again here because flushProportionsPersist comes straight to this method,
// past the check made when scheduling.
void AppState::persistProportionsNow()
{
    if (!m_proportionsPersistenceEnabled)
        return;
    savePaneProportions();
    saveRowProportions();
}

// Writes at once, without waiting out the save delay; the handle of the scheduled save is replaced
// first.
void AppState::flushProportionsPersist()
{
    m_proportionsPersistTask = TaskHandle();
    persistProportionsNow();
}

void AppState::savePaneProportions()
{
    // With no panes the layout's stored weights stay as they were.
    if (paneList().empty())
        return;
    // Layout, ids and weights are read when the write runs, not when it was scheduled, so they go
    // under the layout that is current at that moment.
    m_defaults.setValue(paneKey(currentLayout()), weightsJson(currentPaneIDs(), paneProportions()));
}

void AppState::saveRowProportions()
{
    if (paneList().empty())
        return;
    m_defaults.setValue(rowKey(currentLayout()), weightsJson(buildRowIDs(), rowProportions()));
}

void AppState::loadPaneProportions()
{
    if (auto weights = loadedWeights(m_defaults, paneKey(currentLayout()), idsOf(paneList()), paneProportions()))
        setPaneProportions(std::move(*weights));
}

void AppState::loadRowProportions()
{
    if (auto weights = loadedWeights(m_defaults, rowKey(currentLayout()), buildRowIDs(), rowProportions()))
        setRowProportions(std::move(*weights));
}

// Sets only the current panes and rows to 1.0; weights held for other ids stay in the maps.
void AppState::resetProportionsForCurrentLayout()
{
    Proportions panes = paneProportions();
    for (const PaneInfo& pane : paneList())
        panes[pane.id] = 1.0;
    setPaneProportions(std::move(panes));
    Proportions rows = rowProportions();
    for (const QUuid& id : buildRowIDs())
        rows[id] = 1.0;
    setRowProportions(std::move(rows));
}

void AppState::startProportionsPersistence()
{
    // What launch built or restored is replaced by the layout's saved
    // weights; only changes from here on are written.
    setPaneProportions({});
    setRowProportions({});
    loadPaneProportions();
    loadRowProportions();
    // Raised last, so that clearing and loading above schedule no save and cannot overwrite the
    // stored weights.
    m_proportionsPersistenceEnabled = true;
}

// The id is erased from both maps because a pane that opens a row also names that row. The row
// then goes by its new first pane's id, at 1.0 if that has no row weight yet.
void AppState::forgetProportions(QUuid paneID)
{
    Proportions pane = paneProportions();
    pane.erase(paneID);
    setPaneProportions(std::move(pane));
    Proportions row = rowProportions();
    row.erase(paneID);
    setRowProportions(std::move(row));
}

} // namespace vantile
