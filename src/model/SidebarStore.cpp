#include "model/SidebarStore.h"

#include "platform/qt/DefaultsStore.h"

#include <algorithm>

namespace vantile {

namespace {

// Keys of the defaults store, spelled as the settings have always been stored.
constexpr const char* kSidebarLeftVisibleKey = "sidebarLeftVisible";
constexpr const char* kSidebarRightVisibleKey = "sidebarRightVisible";
constexpr const char* kSidebarLayoutsCollapsedKey = "sidebarLayoutsCollapsed";
constexpr const char* kSidebarQuickActionsCollapsedKey = "sidebarQuickActionsCollapsed";
constexpr const char* kSidebarLeftWidthKey = "sidebarLeftWidth";

} // namespace

SidebarStore::SidebarStore(DefaultsStore& defaults)
    : m_defaults(defaults)
{
}

SidebarStore::~SidebarStore() = default;

void SidebarStore::load()
{
    const DefaultsStore& d = m_defaults;
    m_showLeftSidebar.store(boolOr(d, kSidebarLeftVisibleKey, true));
    m_showRightSidebar.store(boolOr(d, kSidebarRightVisibleKey, true));
    m_isLayoutsCollapsed.store(d.boolConverting(defaultsKey(kSidebarLayoutsCollapsedKey)));
    m_isQuickActionsCollapsed.store(boolOr(d, kSidebarQuickActionsCollapsedKey, true));
    const std::optional<double> width = d.doubleValue(defaultsKey(kSidebarLeftWidthKey));
    m_leftSidebarWidth.store(width ? std::clamp(*width, kMinSidebarWidth, kMaxSidebarWidth) : kDefaultSidebarWidth);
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
    m_sidebarWidthPersistTask = TaskHandle();
    persistSidebarWidthNow();
}

void SidebarStore::persistSidebarWidthNow()
{
    m_defaults.setValue(defaultsKey(kSidebarLeftWidthKey), leftSidebarWidth());
}

void SidebarStore::writeBool(const char* key, bool value)
{
    m_defaults.setValue(defaultsKey(key), value);
}

void SidebarStore::setShowLeftSidebar(bool value)
{
    assignObserved(*this, m_showLeftSidebar, value, &SidebarStore::showLeftSidebarChanged,
                   [this] { writeBool(kSidebarLeftVisibleKey, showLeftSidebar()); });
}

void SidebarStore::setShowRightSidebar(bool value)
{
    assignObserved(*this, m_showRightSidebar, value, &SidebarStore::showRightSidebarChanged,
                   [this] { writeBool(kSidebarRightVisibleKey, showRightSidebar()); });
}

void SidebarStore::setLeftSidebarWidth(double value)
{
    assignObserved(*this, m_leftSidebarWidth, value, &SidebarStore::leftSidebarWidthChanged, [this] {
        schedulePersist(m_sidebarWidthPersistTask, kSidebarWidthSaveDelay, [this] { persistSidebarWidthNow(); });
    });
}

void SidebarStore::setIsLayoutsCollapsed(bool value)
{
    assignObserved(*this, m_isLayoutsCollapsed, value, &SidebarStore::isLayoutsCollapsedChanged,
                   [this] { writeBool(kSidebarLayoutsCollapsedKey, isLayoutsCollapsed()); });
}

void SidebarStore::setIsQuickActionsCollapsed(bool value)
{
    assignObserved(*this, m_isQuickActionsCollapsed, value, &SidebarStore::isQuickActionsCollapsedChanged,
                   [this] { writeBool(kSidebarQuickActionsCollapsedKey, isQuickActionsCollapsed()); });
}

} // namespace vantile
