#pragma once

// What every store of the model shares: observed values announced only on a
// change, the one debounce of delayed saves, and reads of the defaults with
// their documented fallbacks.
#include "model/SettingsTable.h"
#include "platform/qt/AppearanceNotifier.h"
#include "platform/qt/Clock.h"
#include "platform/qt/DefaultsStore.h"

#include <QString>

#include <functional>
#include <string>
#include <utility>

namespace vantile {

// A value of a store that views observe: written through its owner's
// setter, which announces it only when it changes (see assignObserved).
template <typename T> class Observed {
public:
    Observed() = default;
    explicit Observed(T value)
        : m_value(std::move(value))
    {
    }
    const T& get() const { return m_value; }
    // Stores the value; true when it differs from the one held before.
    bool store(T value)
    {
        const bool changed = !(m_value == value);
        m_value = std::move(value);
        return changed;
    }

private:
    T m_value{};
};

// Every observed property follows one rule: a write announces its signal
// only when the value changes, and runs the property's change handler (the
// defaults write, the debounced save, the push elsewhere) on every write.
// The handler runs before the announcement, so an observer that reads what
// the handler puts in force (the theme's accent, the rings' colours) reads
// the new one.
template <typename Owner, typename T, typename Handler>
void assignObserved(Owner& owner, Observed<T>& field, T value, void (Owner::*signal)(), Handler&& handler)
{
    const bool changed = field.store(std::move(value));
    handler();
    if (changed)
        emit(owner.*signal)();
}

template <typename Owner, typename T>
void assignObserved(Owner& owner, Observed<T>& field, T value, void (Owner::*signal)())
{
    assignObserved(owner, field, std::move(value), signal, [] {});
}

// The rule for values that views draw with: the appearance notifier
// announces a change too, after the store's own signal.
template <typename Owner, typename T, typename Handler>
void assignDrawn(Owner& owner, Observed<T>& field, T value, void (Owner::*signal)(), Handler&& handler,
                 AppearanceNotifier::Change change)
{
    const bool changed = field.store(std::move(value));
    handler();
    if (changed) {
        emit(owner.*signal)();
        AppearanceNotifier::shared().notify(change);
    }
}

// The one debounce: cancels the slot's pending task and starts a new one
// that runs `work` after `delay`. The slot belongs to the store, whose end
// cancels the task, so `work` never outlives it.
inline void schedulePersist(TaskHandle& slot, Clock::Duration delay, std::function<void()> work)
{
    slot.cancel();
    slot = Clock::shared().schedule(delay, std::move(work));
}

inline QString defaultsKey(const char* name)
{
    return QString::fromLatin1(name);
}

inline QString defaultsKey(const SettingKey& setting)
{
    return setting.name();
}

// Spaces and tabs only: a line break in a title, label or path stays.
inline std::string trimmedSpacesAndTabs(const std::string& text)
{
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

inline std::string stringOr(const DefaultsStore& defaults, const char* key, const char* fallback)
{
    const std::optional<QString> value = defaults.stringValue(defaultsKey(key));
    return value ? value->toStdString() : std::string(fallback);
}

inline bool boolOr(const DefaultsStore& defaults, const char* key, bool fallback)
{
    return defaults.boolValue(defaultsKey(key)).value_or(fallback);
}

inline double doubleOr(const DefaultsStore& defaults, const char* key, double fallback)
{
    return defaults.doubleValue(defaultsKey(key)).value_or(fallback);
}

// A setting as stored, its default from the table when absent or of
// another type.
inline bool storedFlag(const DefaultsStore& defaults, const SettingKey& setting)
{
    return boolOr(defaults, setting.key, setting.flag);
}

inline double storedNumber(const DefaultsStore& defaults, const SettingKey& setting)
{
    return doubleOr(defaults, setting.key, setting.number);
}

inline std::string storedText(const DefaultsStore& defaults, const SettingKey& setting)
{
    return stringOr(defaults, setting.key, setting.text ? setting.text : "");
}

} // namespace vantile
