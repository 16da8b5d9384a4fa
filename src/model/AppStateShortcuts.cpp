#include "model/AppState.h"

#include "platform/Log.h"
#include "platform/qt/DefaultsStore.h"

namespace vantile {

namespace {

// Nothing that lacks a key or a modifier gets in, so whatever the store holds
// (and so exports) is taken back by every import.
bool refusesBareBinding(const ShortcutConfig& config)
{
    const std::optional<std::string> bare = config.firstBareBindingLabel();
    if (!bare)
        return false;
    static const Logger* logger = new Logger("com.vantile", "AppState");
    logger->error("Refused a shortcut set: " + ShortcutConfig::bareBindingMessage(*bare).toStdString());
    return true;
}

} // namespace

void AppState::loadShortcutConfig()
{
    m_shortcutConfig.store(ShortcutConfig::load(m_defaults));
}

bool AppState::setShortcutConfig(ShortcutConfig value)
{
    if (refusesBareBinding(value))
        return false;
    assign(m_shortcutConfig, std::move(value), &AppState::shortcutConfigChanged,
           [this] { shortcutConfig().save(m_defaults); });
    return true;
}

bool AppState::updateShortcutConfig(const std::function<void(ShortcutConfig&)>& change)
{
    ShortcutConfig config = shortcutConfig();
    if (change)
        change(config);
    if (refusesBareBinding(config))
        return false;
    m_shortcutConfig.store(std::move(config));
    emit shortcutConfigChanged();
    shortcutConfig().save(m_defaults);
    return true;
}

} // namespace vantile
