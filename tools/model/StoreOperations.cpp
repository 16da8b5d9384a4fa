/*
 * Turns request fields into checked C++ values and store state into JSON, then registers the
 * sidebar, welcome, launch and pane list entries. The argument readers throw DriverError on bad
 * input, so an operation that reads its arguments first leaves the store untouched when one is
 * unusable. uuidJson and paneJson also serve the other register functions, which keeps ids and
 * panes in one form throughout the output. The last step walks the settings table, so a plain
 * setting becomes a property without being named here.
 */
#include "ModelDriver.h"

#include "sessions/PTYSession.h"
#include "sessions/PTYSessionManager.h"

#include <QJsonArray>

namespace vantile {

// Uses the session code's own spelling of an id, not QUuid::toString, so that ids in the output
// match those the sessions use.
QString uuidJson(const QUuid& id)
{
    return QString::fromStdString(PTYSession::uuidString(id));
}

// A JSON number is read as an index and a string as an id, so "2" in quotes is not the third pane
// but a malformed id.
QUuid ModelDriver::paneArgument(const QJsonObject& request, const QString& name) const
{
    const QJsonValue value = request.value(name);
    const std::vector<PaneInfo>& panes = state.layouts().paneList();
    if (value.isDouble()) {
        const double index = value.toDouble();
        // The range is tested before the cast, because converting a huge double to qint64 is
        // undefined. With three panes, 2 gives the last one, 3 and -1 fail the range, and 1.5
        // fails because it differs from its truncated value 1. An empty list refuses every index.
        if (index >= 0 && index < double(panes.size()) && index == double(qint64(index)))
            return panes[std::size_t(index)].id;
        throw DriverError{QStringLiteral("no pane at index ") + QString::number(index)};
    }
    // The id is checked for form only. It may name no listed pane, so a caller that needs the pane
    // itself has to look it up.
    const QUuid id(value.toString());
    if (value.isString() && !id.isNull())
        return id;
    throw DriverError{QStringLiteral("\"%1\" must be a pane's index or id").arg(name)};
}

QString ModelDriver::stringArgument(const QJsonObject& request, const QString& name) const
{
    const QJsonValue value = request.value(name);
    // A missing key reads as Undefined and so gives the same error as a wrong type. An empty
    // string passes.
    if (!value.isString())
        throw DriverError{QStringLiteral("\"%1\" must be a string").arg(name)};
    return value.toString();
}

double ModelDriver::numberArgument(const QJsonObject& request, const QString& name) const
{
    const QJsonValue value = request.value(name);
    // No conversion from text: 5 is accepted, "5" is not.
    if (!value.isDouble())
        throw DriverError{QStringLiteral("\"%1\" must be a number").arg(name)};
    return value.toDouble();
}

bool ModelDriver::boolArgument(const QJsonObject& request, const QString& name) const
{
    const QJsonValue value = request.value(name);
    // Strict as well: 0, 1 and "true" all throw.
    if (!value.isBool())
        throw DriverError{QStringLiteral("\"%1\" must be true or false").arg(name)};
    return value.toBool();
}

QJsonObject paneJson(const AppState& state, const PaneInfo& pane)
{
    QJsonObject o{{"id", uuidJson(pane.id)},
                  {"title", QString::fromStdString(pane.title)},
                  {"sessionName", QString::fromStdString(pane.sessionName)},
                  {"isCollapsed", pane.isCollapsed},
                  {"needsLayoutPicker", pane.needsLayoutPicker}};
    // The key is left out when the pane has no directory of its own. The session's current
    // directory is reported separately below and may differ.
    if (pane.workingDirectory)
        o.insert("workingDirectory", QString::fromStdString(*pane.workingDirectory));
    // Looks up a registered session without asking for a new one, so taking a dump does not give a
    // pane a session.
    if (const auto session = state.sessionManager().registeredSession(pane.id))
        o.insert("session",
                 QJsonObject{{"hasUserInput", session->hasUserInput()},
                             {"cols", session->currentTermCols()},
                             {"rows", session->currentTermRows()},
                             {"currentWorkingDirectory", QString::fromStdString(session->currentWorkingDirectory())}});
    return o;
}

void registerStoreOperations(ModelDriver& driver)
{
    using S = AppState;
    AppState& state = driver.state;
    // These calls have no result to report. The comma operator runs the call and then yields
    // nullopt, which the driver prints as {"ok": true}.
    driver.operations.insert({
        {"toggleLeftSidebar",
         [&state](const QJsonObject&) { return state.sidebars().toggleLeftSidebar(), std::nullopt; }},
        {"toggleRightSidebar",
         [&state](const QJsonObject&) { return state.sidebars().toggleRightSidebar(), std::nullopt; }},
        {"dismissWelcome", [&state](const QJsonObject&) { return state.dismissWelcome(), std::nullopt; }},
        {"launched", [&state](const QJsonObject&) { return state.completeLaunchAfterFirstFrame(), std::nullopt; }},
    });
    driver.properties.insert({
        {"panes",
         {[](const S& s) {
              QJsonArray list;
              for (const PaneInfo& pane : s.layouts().paneList())
                  list.append(paneJson(s, pane));
              return QJsonValue(list);
          },
          [](S&, const QJsonValue&) { return false; }}},
        {"notesFocusTrigger",
         {[](const S& s) { return QJsonValue(s.widgetData().notesFocusTrigger()); },
          [](S& s, const QJsonValue& v) {
              return v.isDouble() && (s.widgetData().setNotesFocusTrigger(v.toInt()), true);
          }}},
        {"showWelcome", boolProperty(&S::showWelcome, &S::setShowWelcome)},
        {"showSettings", boolProperty(&S::showSettings, &S::setShowSettings)},
    });
    // Every plain setting of the table, by its property's name.
    const auto stores = [](const AppState& s) {
        // Bundles the stores afresh from the state passed in at each read or write, so the
        // property lambdas hold on to no store themselves.
        return SettingsTable::Stores{s.appearance(), s.widgetData(), s.sidebars(), s.terminalSettings()};
    };
    for (const SettingKey* setting : SettingsTable::kAll) {
        // Settings that are not plain properties get no entry from this loop.
        if (!SettingsTable::isPlainProperty(*setting))
            continue;
        // The pointer to the setting is captured by value, so each property keeps its own setting
        // after the loop moves on. insert does not overwrite: a property registered earlier under
        // the same name, such as showWelcome above, would keep its own getter and setter.
        driver.properties.insert({QString::fromLatin1(setting->propertyName()),
                                  {[setting, stores](const S& s) { return SettingsTable::read(*setting, stores(s)); },
                                   [setting, stores](S& s, const QJsonValue& v) {
                                       SettingsTable::Stores target = stores(s);
                                       return SettingsTable::write(*setting, target, v);
                                   }}});
    }
}

} // namespace vantile
