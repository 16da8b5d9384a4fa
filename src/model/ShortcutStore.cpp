/*
 * Keeps the current shortcut set in memory and writes it to the defaults. Both ways of changing it
 * check the complete candidate set before storing, so a refusal leaves memory, defaults and
 * observers as they were.
 */
#include "model/ShortcutStore.h"

#include "platform/Log.h"
#include "platform/qt/DefaultsStore.h"

namespace vantile {

namespace {

// No binding that breaks the rule gets in, so whatever the store holds (and
// so exports) is taken back by every import.
bool refusesInvalidBinding(const ShortcutConfig& config)
{
    const std::optional<ShortcutConfig::InvalidBinding> invalid = config.firstInvalidBinding();
    if (!invalid)
        return false;
    // Made at the first refusal and never deleted, so it outlasts the destruction of statics at
    // exit.
    static const Logger* logger = new Logger("com.vantile", "AppState");
    logger->error("Refused a shortcut set: " + ShortcutConfig::invalidBindingMessage(*invalid).toStdString());
    return true;
}

} // namespace

ShortcutStore::ShortcutStore(DefaultsStore& defaults)
    : m_defaults(defaults)
{
}

ShortcutStore::~ShortcutStore() = default;

void ShortcutStore::load()
{
    m_shortcutConfig.store(ShortcutConfig::load(m_defaults));
}

void ShortcutStore::save()
{
    shortcutConfig().save(m_defaults);
}

bool ShortcutStore::setShortcutConfig(ShortcutConfig value)
{
    if (refusesInvalidBinding(value))
        return false;
    assignObserved(*this, m_shortcutConfig, std::move(value), &ShortcutStore::shortcutConfigChanged,
                   [this] { save(); });
    return true;
}

bool ShortcutStore::updateShortcutConfig(const std::function<void(ShortcutConfig&)>& change)
{
    // The change edits a copy, so a refused edit is simply dropped.
    ShortcutConfig config = shortcutConfig();
    if (change)
        change(config);
    if (refusesInvalidBinding(config))
        return false;
    m_shortcutConfig.store(std::move(config));
    // Observers run before the write here; save() reads the member afresh, so a set stored by an
    // observer is the one written.
    emit shortcutConfigChanged();
    save();
    return true;
}

} // namespace vantile
