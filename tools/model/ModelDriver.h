#pragma once

// The pieces of the store driver: each area of the store registers its
// operations, its settable properties and its dump fields here.
#include "model/AppState.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QUuid>

#include <functional>
#include <map>
#include <optional>
#include <vector>

namespace vantile {

// Thrown by an operation whose arguments are unusable; the driver prints it
// as {"error": message} and goes on.
struct DriverError {
    QString message;
};

struct DriverProperty {
    std::function<QJsonValue(const AppState&)> get;
    // False when the value has the wrong JSON form.
    std::function<bool(AppState&, const QJsonValue&)> set;
};

class ModelDriver {
public:
    // A result is printed as {"result": value}; none as {"ok": true}.
    using Operation = std::function<std::optional<QJsonValue>(const QJsonObject& request)>;

    explicit ModelDriver(AppState& store)
        : state(store)
    {
    }

    AppState& state;
    int beeps = 0;
    std::map<QString, Operation> operations;
    std::map<QString, DriverProperty> properties;
    // Fields of the dump that are not plain properties (derived values).
    std::vector<std::function<void(const AppState&, QJsonObject&)>> dumpExtras;

    // The pane an argument names: its index in the pane list or its id.
    QUuid paneArgument(const QJsonObject& request, const QString& name) const;
    QString stringArgument(const QJsonObject& request, const QString& name) const;
    double numberArgument(const QJsonObject& request, const QString& name) const;
    bool boolArgument(const QJsonObject& request, const QString& name) const;
};

// How a property's getter and setter reach their own store from the
// application store: the store is the class the getter belongs to.
template <typename Store> struct StoreAccess;
template <> struct StoreAccess<AppState> {
    static const AppState& of(const AppState& state) { return state; }
    static AppState& of(AppState& state) { return state; }
};
template <> struct StoreAccess<WidgetDataStore> {
    static WidgetDataStore& of(const AppState& state) { return state.widgetData(); }
};

template <> struct StoreAccess<AppearanceStore> {
    static AppearanceStore& of(const AppState& state) { return state.appearance(); }
};

template <> struct StoreAccess<TerminalSettingsStore> {
    static TerminalSettingsStore& of(const AppState& state) { return state.terminalSettings(); }
};

template <> struct StoreAccess<LayoutStore> {
    static LayoutStore& of(const AppState& state) { return state.layouts(); }
};

template <> struct StoreAccess<SidebarStore> {
    static SidebarStore& of(const AppState& state) { return state.sidebars(); }
};

template <typename> struct GetterClass;
template <typename R, typename C> struct GetterClass<R (C::*)() const> {
    using type = C;
};
template <typename Getter> using StoreOf = StoreAccess<typename GetterClass<Getter>::type>;

template <typename Getter, typename Setter> DriverProperty boolProperty(Getter get, Setter set)
{
    return {[get](const AppState& s) { return QJsonValue((StoreOf<Getter>::of(s).*get)()); },
            [set](AppState& s, const QJsonValue& v) {
                return v.isBool() && ((StoreOf<Getter>::of(s).*set)(v.toBool()), true);
            }};
}

template <typename Getter, typename Setter> DriverProperty doubleProperty(Getter get, Setter set)
{
    return {[get](const AppState& s) { return QJsonValue((StoreOf<Getter>::of(s).*get)()); },
            [set](AppState& s, const QJsonValue& v) {
                return v.isDouble() && ((StoreOf<Getter>::of(s).*set)(v.toDouble()), true);
            }};
}

template <typename Getter, typename Setter> DriverProperty stringProperty(Getter get, Setter set)
{
    return {[get](const AppState& s) { return QJsonValue(QString::fromStdString((StoreOf<Getter>::of(s).*get)())); },
            [set](AppState& s, const QJsonValue& v) {
                return v.isString() && ((StoreOf<Getter>::of(s).*set)(v.toString().toStdString()), true);
            }};
}

QString uuidJson(const QUuid& id);
// A pane as the dump shows it, with its session when it has one.
QJsonObject paneJson(const AppState& state, const PaneInfo& pane);

// The store's first areas: sidebars, colours, the welcome, the pane list.
void registerStoreOperations(ModelDriver& driver);
// Layouts, panes, terminal sizes and divider weights.
void registerLayoutOperations(ModelDriver& driver);
// The right sidebar's data: recent commands, calendar, folders, widget
// order, and the system statistics.
void registerWidgetDataOperations(ModelDriver& driver);
// The keyboard shortcuts: the set, one binding in place, the clashes.
void registerShortcutOperations(ModelDriver& driver);
// The session snapshot (save, the cancelled quit, a pane's session lines)
// and the grid presets, whose panels the "panel" operation answers.
void registerSnapshotOperations(ModelDriver& driver);
// The accent and ring presets, the settings backup (its panels answered by
// "panel" too) and the factory reset; the dump's "theme".
void registerSettingsOperations(ModelDriver& driver);

} // namespace vantile
