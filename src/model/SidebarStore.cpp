/*
 * Holds the sidebar state and mirrors it to the defaults. Each setter stores the value, then runs
 * its write handler, then signals if the value differs. Flags are written within the call, while
 * the width goes through one delayed task that every new width restarts.
 */
#include "model/SidebarStore.h"

#include "platform/qt/DefaultsStore.h"

namespace vantile {

SidebarStore::SidebarStore(DefaultsStore& defaults)
    : m_defaults(defaults)
{
}

SidebarStore::~SidebarStore() = default;

void SidebarStore::load()
{
    const DefaultsStore& d = m_defaults;
    m_showLeftSidebar.store(storedFlag(d, SettingsTable::showLeftSidebar));
    m_showRightSidebar.store(storedFlag(d, SettingsTable::showRightSidebar));
    // Takes no fallback from the table, unlike the other flags.
    m_isLayoutsCollapsed.store(d.boolConverting(defaultsKey(SettingsTable::isLayoutsCollapsed)));
    m_isQuickActionsCollapsed.store(storedFlag(d, SettingsTable::isQuickActionsCollapsed));
    const SettingKey& width = SettingsTable::leftSidebarWidth;
    // A stored width outside the table's range is clamped before anything reads it.
    m_leftSidebarWidth.store(width.clamped(storedNumber(d, width)));
}

void SidebarStore::toggleLeftSidebar()
{
    setShowLeftSidebar(!showLeftSidebar());
}

void SidebarStore::toggleRightSidebar()
{
    setShowRightSidebar(!showRightSidebar());
}

void SidebarStore::flushSidebarWidthPersist()
{
    // Giving up the handle first drops the pending task, so the width is not written again after
    // this flush.
    m_sidebarWidthPersistTask = TaskHandle();
    persistSidebarWidthNow();
}

void SidebarStore::persistSidebarWidthNow()
{
    // Reads the member when it runs, so a delayed save writes the latest width.
    m_defaults.setValue(defaultsKey(SettingsTable::leftSidebarWidth), leftSidebarWidth());
}

void SidebarStore::writeBool(const SettingKey& setting, bool value)
{
    m_defaults.setValue(defaultsKey(setting), value);
}

void SidebarStore::setShowLeftSidebar(bool value)
{
    assignObserved(*this, m_showLeftSidebar, value, &SidebarStore::showLeftSidebarChanged,
                   [this] { writeBool(SettingsTable::showLeftSidebar, showLeftSidebar()); });
}

void SidebarStore::setShowRightSidebar(bool value)
{
    assignObserved(*this, m_showRightSidebar, value, &SidebarStore::showRightSidebarChanged,
                   [this] { writeBool(SettingsTable::showRightSidebar, showRightSidebar()); });
}

void SidebarStore::setLeftSidebarWidth(double value)
{
    assignObserved(*this, m_leftSidebarWidth, value, &SidebarStore::leftSidebarWidthChanged, [this] {
        // Widths set at 0, 100 and 200 ms give one write at about 500 ms, while each changed width
        // is still signalled at once.
        schedulePersist(m_sidebarWidthPersistTask, kSidebarWidthSaveDelay, [this] { persistSidebarWidthNow(); });
    });
}

void SidebarStore::setIsLayoutsCollapsed(bool value)
{
    assignObserved(*this, m_isLayoutsCollapsed, value, &SidebarStore::isLayoutsCollapsedChanged,
                   [this] { writeBool(SettingsTable::isLayoutsCollapsed, isLayoutsCollapsed()); });
}

void SidebarStore::setIsQuickActionsCollapsed(bool value)
{
    assignObserved(*this, m_isQuickActionsCollapsed, value, &SidebarStore::isQuickActionsCollapsedChanged,
                   [this] { writeBool(SettingsTable::isQuickActionsCollapsed, isQuickActionsCollapsed()); });
}

} // namespace vantile
