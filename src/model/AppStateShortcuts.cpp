#include "model/AppState.h"

#include "platform/qt/DefaultsStore.h"

namespace vantile {

void AppState::loadShortcutConfig()
{
    m_shortcutConfig.store(ShortcutConfig::load(m_defaults));
}

void AppState::setShortcutConfig(ShortcutConfig value)
{
    assign(m_shortcutConfig, std::move(value), &AppState::shortcutConfigChanged,
           [this] { shortcutConfig().save(m_defaults); });
}

void AppState::updateShortcutConfig(const std::function<void(ShortcutConfig&)>& change)
{
    ShortcutConfig config = shortcutConfig();
    if (change)
        change(config);
    m_shortcutConfig.store(std::move(config));
    emit shortcutConfigChanged();
    shortcutConfig().save(m_defaults);
}

} // namespace vantile
