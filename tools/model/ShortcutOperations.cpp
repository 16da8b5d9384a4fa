/*
 * Lets a script read or replace the whole set of key bindings, rebind a single action and see
 * which bindings clash. Both ways of writing go through ShortcutConfig::fromJson, so text that
 * does not parse never reaches the store. The single rebind edits a JSON copy of the current set
 * and hands it over only after the parse and the validity check have passed.
 */
#include "ModelDriver.h"

#include <QJsonArray>

namespace vantile {

void registerShortcutOperations(ModelDriver& driver)
{
    driver.properties["shortcutConfig"] = {
        [](const AppState& s) { return QJsonValue(s.shortcuts().shortcutConfig().toJson()); },
        [](AppState& s, const QJsonValue& v) {
            std::optional<ShortcutConfig> config = ShortcutConfig::fromJson(v);
            // false has two sources: the JSON did not parse, or the store itself turned the set
            // down.
            return config && s.shortcuts().setShortcutConfig(std::move(*config));
        }};

    // {"op":"setShortcut","action":"newTab","key":"s","modifiers":["command"]}: one
    // binding recorded in place, as the settings window writes it.
    driver.operations["setShortcut"] = [&driver](const QJsonObject& request) -> std::optional<QJsonValue> {
        const QString action = driver.stringArgument(request, "action");
        QJsonObject all = driver.state.shortcuts().shortcutConfig().toJson();
        // Without this check the insert below would add a new key under a misspelled action.
        if (!all.contains(action))
            throw DriverError{QStringLiteral("unknown action \"%1\"").arg(action)};
        // Replaces the whole binding: modifiers left out of the request are not carried over from
        // the old one.
        all.insert(action, QJsonObject{{"key", request.value("key")}, {"modifiers", request.value("modifiers")}});
        std::optional<ShortcutConfig> config = ShortcutConfig::fromJson(all);
        if (!config)
            throw DriverError{QStringLiteral("a binding needs a string \"key\" and known \"modifiers\"")};
        if (const std::optional<ShortcutConfig::InvalidBinding> invalid = config->firstInvalidBinding())
            throw DriverError{ShortcutConfig::invalidBindingMessage(*invalid)};
        driver.state.shortcuts().updateShortcutConfig([&](ShortcutConfig& c) { c = std::move(*config); });
        return std::nullopt;
    };

    driver.dumpExtras.push_back([](const AppState& s, QJsonObject& out) {
        QJsonObject conflicts;
        for (const auto& [label, list] : s.shortcuts().shortcutConfig().allConflicts()) {
            QJsonArray labels;
            for (const std::string& other : list)
                labels.append(QString::fromStdString(other));
            // Labels without a clash are left out, so an empty object means no conflicts.
            if (!labels.isEmpty())
                conflicts.insert(QString::fromStdString(label), labels);
        }
        out.insert("shortcutConflicts", conflicts);
    });
}

} // namespace vantile
