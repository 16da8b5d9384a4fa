#pragma once

#include "model/StoreSupport.h"

#include <QObject>
#include <QUuid>

#include <chrono>
#include <map>
#include <vector>

namespace vantile {

class DefaultsStore;
class LayoutStore;

// The dividers' weights of the layout shown: one per pane within its row and
// one per row within the grid, kept per layout in the defaults. The layout
// store owns it and calls the load, reset and removals as its panes change.
// Main thread only.
class ProportionsStore final : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kProportionsSaveDelay{300};
    using Proportions = std::map<QUuid, double>;

    // The weights belong to the panes and rows of `layouts`.
    ProportionsStore(DefaultsStore& defaults, const LayoutStore& layouts);
    ~ProportionsStore() override;
    ProportionsStore(const ProportionsStore&) = delete;
    ProportionsStore& operator=(const ProportionsStore&) = delete;

    const Proportions& paneProportions() const { return m_paneProportions.get(); }
    void setPaneProportions(Proportions value);
    const Proportions& rowProportions() const { return m_rowProportions.get(); }
    void setRowProportions(Proportions value);
    // A row is known by its first pane's id.
    std::vector<QUuid> buildRowIDs() const;

    // The current layout's saved weights laid onto its panes and rows.
    void loadPaneProportions();
    void loadRowProportions();
    // Equal weights for the panes and rows the layout shows.
    void resetProportionsForCurrentLayout();
    // Drops a closed pane's weights, each through its setter (so a save follows).
    void forgetProportions(QUuid paneID);
    // A pane that takes another's place takes its weights too.
    void transferProportions(QUuid from, QUuid to);

    // What launch built or restored is replaced by the layout's saved
    // weights; only changes from here on are written.
    void startProportionsPersistence();
    bool proportionsPersistenceEnabled() const { return m_proportionsPersistenceEnabled; }
    bool isProportionsSavePending() const { return m_proportionsPersistTask.isPending(); }
    // The quit save: the debounced weights written now.
    void flushProportionsPersist();

signals:
    void paneProportionsChanged();
    void rowProportionsChanged();

private:
    void scheduleProportionsPersist();
    void persistProportionsNow();
    void savePaneProportions();
    void saveRowProportions();

    DefaultsStore& m_defaults;
    const LayoutStore& m_layouts;
    Observed<Proportions> m_paneProportions;
    Observed<Proportions> m_rowProportions;
    bool m_proportionsPersistenceEnabled = false;
    TaskHandle m_proportionsPersistTask;
};

} // namespace vantile
