#pragma once

#include "model/StoreSupport.h"

#include <QObject>

#include <chrono>

namespace vantile {

class DefaultsStore;

// Which sidebars show, the left one's width and its folded sections. Each
// change is written at once, the width once the drag pauses. Main thread
// only.
class SidebarStore final : public QObject {
    Q_OBJECT
public:
    static constexpr double kDefaultSidebarWidth = SettingsTable::leftSidebarWidth.number;
    static constexpr double kMinSidebarWidth = SettingsTable::leftSidebarWidth.min;
    static constexpr double kMaxSidebarWidth = SettingsTable::leftSidebarWidth.max;
    static constexpr std::chrono::milliseconds kSidebarWidthSaveDelay{300};

    explicit SidebarStore(DefaultsStore& defaults);
    ~SidebarStore() override;
    SidebarStore(const SidebarStore&) = delete;
    SidebarStore& operator=(const SidebarStore&) = delete;

    // The start-up step: stores what it reads without running a handler.
    void load();
    // Writes the width now, pending or not (the quit save).
    void flushSidebarWidthPersist();

    bool showLeftSidebar() const { return m_showLeftSidebar.get(); }
    void setShowLeftSidebar(bool value);
    bool showRightSidebar() const { return m_showRightSidebar.get(); }
    void setShowRightSidebar(bool value);
    void toggleLeftSidebar();
    void toggleRightSidebar();
    double leftSidebarWidth() const { return m_leftSidebarWidth.get(); }
    void setLeftSidebarWidth(double value);
    bool isSidebarWidthSavePending() const { return m_sidebarWidthPersistTask.isPending(); }
    bool isLayoutsCollapsed() const { return m_isLayoutsCollapsed.get(); }
    void setIsLayoutsCollapsed(bool value);
    bool isQuickActionsCollapsed() const { return m_isQuickActionsCollapsed.get(); }
    void setIsQuickActionsCollapsed(bool value);

signals:
    void showLeftSidebarChanged();
    void showRightSidebarChanged();
    void leftSidebarWidthChanged();
    void isLayoutsCollapsedChanged();
    void isQuickActionsCollapsedChanged();

private:
    void writeBool(const SettingKey& setting, bool value);
    void persistSidebarWidthNow();

    DefaultsStore& m_defaults;
    Observed<bool> m_showLeftSidebar{SettingsTable::showLeftSidebar.flag};
    Observed<bool> m_showRightSidebar{SettingsTable::showRightSidebar.flag};
    Observed<double> m_leftSidebarWidth{kDefaultSidebarWidth};
    TaskHandle m_sidebarWidthPersistTask;
    Observed<bool> m_isLayoutsCollapsed{SettingsTable::isLayoutsCollapsed.flag};
    Observed<bool> m_isQuickActionsCollapsed{SettingsTable::isQuickActionsCollapsed.flag};
};

} // namespace vantile
