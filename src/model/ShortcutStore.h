#pragma once

#include "model/ShortcutConfig.h"
#include "model/StoreSupport.h"

#include <QObject>

#include <functional>

namespace vantile {

class DefaultsStore;

// The user's keyboard shortcuts, saved at once on every change. Menus, panes
// and the key monitor observe shortcutConfigChanged. Main thread only.
class ShortcutStore final : public QObject {
    Q_OBJECT
public:
    explicit ShortcutStore(DefaultsStore& defaults);
    ~ShortcutStore() override;
    ShortcutStore(const ShortcutStore&) = delete;
    ShortcutStore& operator=(const ShortcutStore&) = delete;

    // The start-up step: stores the saved set without announcing it.
    void load();

    const ShortcutConfig& shortcutConfig() const { return m_shortcutConfig.get(); }
    // Saves at once on every set, also of an equal set (which announces
    // nothing). A set with a binding that breaks ShortcutBinding's rule is
    // refused with a log line: false, and nothing changes.
    bool setShortcutConfig(ShortcutConfig value);
    // A change in place, such as one recorded binding: always announced,
    // always saved; refused as above.
    bool updateShortcutConfig(const std::function<void(ShortcutConfig&)>& change);
    // Writes the set held now, also when it equals the saved one.
    void save();

signals:
    void shortcutConfigChanged();

private:
    DefaultsStore& m_defaults;
    Observed<ShortcutConfig> m_shortcutConfig;
};

} // namespace vantile
