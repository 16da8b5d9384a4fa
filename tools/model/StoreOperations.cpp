#include "ModelDriver.h"

#include "sessions/PTYSession.h"
#include "sessions/PTYSessionManager.h"

#include <QJsonArray>

namespace vantile {

QString uuidJson(const QUuid& id)
{
    return QString::fromStdString(PTYSession::uuidString(id));
}

QUuid ModelDriver::paneArgument(const QJsonObject& request, const QString& name) const
{
    const QJsonValue value = request.value(name);
    const std::vector<PaneInfo>& panes = state.layouts().paneList();
    if (value.isDouble()) {
        const double index = value.toDouble();
        if (index >= 0 && index < double(panes.size()) && index == double(qint64(index)))
            return panes[std::size_t(index)].id;
        throw DriverError{QStringLiteral("no pane at index ") + QString::number(index)};
    }
    const QUuid id(value.toString());
    if (value.isString() && !id.isNull())
        return id;
    throw DriverError{QStringLiteral("\"%1\" must be a pane's index or id").arg(name)};
}

QString ModelDriver::stringArgument(const QJsonObject& request, const QString& name) const
{
    const QJsonValue value = request.value(name);
    if (!value.isString())
        throw DriverError{QStringLiteral("\"%1\" must be a string").arg(name)};
    return value.toString();
}

double ModelDriver::numberArgument(const QJsonObject& request, const QString& name) const
{
    const QJsonValue value = request.value(name);
    if (!value.isDouble())
        throw DriverError{QStringLiteral("\"%1\" must be a number").arg(name)};
    return value.toDouble();
}

bool ModelDriver::boolArgument(const QJsonObject& request, const QString& name) const
{
    const QJsonValue value = request.value(name);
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
    if (pane.workingDirectory)
        o.insert("workingDirectory", QString::fromStdString(*pane.workingDirectory));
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
    using W = WidgetDataStore;
    using P = AppearanceStore;
    using T = TerminalSettingsStore;
    using B = SidebarStore;
    AppState& state = driver.state;
    driver.operations.insert({
        {"toggleLeftSidebar",
         [&state](const QJsonObject&) { return state.sidebars().toggleLeftSidebar(), std::nullopt; }},
        {"toggleRightSidebar",
         [&state](const QJsonObject&) { return state.sidebars().toggleRightSidebar(), std::nullopt; }},
        {"dismissWelcome", [&state](const QJsonObject&) { return state.dismissWelcome(), std::nullopt; }},
        {"launched", [&state](const QJsonObject&) { return state.completeLaunchAfterFirstFrame(), std::nullopt; }},
    });
    driver.properties.insert({
        {"accentPreset",
         {[](const S& s) { return QJsonValue(QString::fromUtf8(toString(s.appearance().accentPreset()))); },
          [](S& s, const QJsonValue& v) {
              const auto preset = themePresetFromString(v.toString().toStdString());
              return preset && ((s.appearance().setAccentPreset(*preset)), true);
          }}},
        {"noteContent", stringProperty(&W::noteContent, &W::setNoteContent)},
        {"isPreviewing", boolProperty(&W::isPreviewing, &W::setIsPreviewing)},
        {"noteLastEdited",
         {[](const S& s) { return QJsonValue(double(s.widgetData().noteLastEdited().toMSecsSinceEpoch()) / 1000.0); },
          [](S& s, const QJsonValue& v) {
              return v.isDouble()
                  && (s.widgetData().setNoteLastEdited(
                          QDateTime::fromMSecsSinceEpoch(qint64(v.toDouble() * 1000), Qt::UTC)),
                      true);
          }}},
        {"showLeftSidebar", boolProperty(&B::showLeftSidebar, &B::setShowLeftSidebar)},
        {"showRightSidebar", boolProperty(&B::showRightSidebar, &B::setShowRightSidebar)},
        {"leftSidebarWidth", doubleProperty(&B::leftSidebarWidth, &B::setLeftSidebarWidth)},
        {"isLayoutsCollapsed", boolProperty(&B::isLayoutsCollapsed, &B::setIsLayoutsCollapsed)},
        {"isQuickActionsCollapsed", boolProperty(&B::isQuickActionsCollapsed, &B::setIsQuickActionsCollapsed)},
        {"showSystemStats", boolProperty(&W::showSystemStats, &W::setShowSystemStats)},
        {"showShortcuts", boolProperty(&W::showShortcuts, &W::setShowShortcuts)},
        {"showCalendar", boolProperty(&W::showCalendar, &W::setShowCalendar)},
        {"showNotes", boolProperty(&W::showNotes, &W::setShowNotes)},
        {"showRecentCommands", boolProperty(&W::showRecentCommands, &W::setShowRecentCommands)},
        {"terminalFontSize", doubleProperty(&T::terminalFontSize, &T::setTerminalFontSize)},
        {"terminalFontName", stringProperty(&T::terminalFontName, &T::setTerminalFontName)},
        {"terminalTextColorHex", stringProperty(&T::terminalTextColorHex, &T::setTerminalTextColorHex)},
        {"terminalBgColorHex", stringProperty(&T::terminalBgColorHex, &T::setTerminalBgColorHex)},
        {"cpuColorHex", stringProperty(&P::cpuColorHex, &P::setCpuColorHex)},
        {"ramColorHex", stringProperty(&P::ramColorHex, &P::setRamColorHex)},
        {"diskColorHex", stringProperty(&P::diskColorHex, &P::setDiskColorHex)},
        {"ringColorPreset",
         {[](const S& s) {
              return s.appearance().ringColorPreset()
                  ? QJsonValue(QString::fromUtf8(toString(*s.appearance().ringColorPreset())))
                  : QJsonValue(QJsonValue::Undefined);
          },
          [](S& s, const QJsonValue& v) {
              if (v.isNull())
                  return s.appearance().setRingColorPreset(std::nullopt), true;
              const auto preset = ringColorPresetFromString(v.toString().toStdString());
              return preset && (s.appearance().setRingColorPreset(preset), true);
          }}},
        {"ringOpacity", doubleProperty(&P::ringOpacity, &P::setRingOpacity)},
        {"terminalOpacity", doubleProperty(&T::terminalOpacity, &T::setTerminalOpacity)},
        {"defaultShell", stringProperty(&T::defaultShell, &T::setDefaultShell)},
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
}

} // namespace vantile
