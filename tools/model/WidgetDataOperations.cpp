/*
 * Fills the driver's two tables with entries that act on the widget data of the application store.
 * An operation takes a JSON request, turns its arguments into C++ values through the small
 * helpers, calls the store and returns either a result or nothing. A bad argument leaves as a
 * thrown DriverError, which the request loop turns into an error reply. A property pairs a getter,
 * used by a dump, with a setter that answers whether the value was accepted. The operation entries
 * keep references to the driver and its store, so both must stay in place for as long as the
 * tables are used.
 */
#include "ModelDriver.h"

#include "platform/qt/SystemStats.h"

#include <QJsonArray>

namespace vantile {

namespace {

// The length is passed along because a string_view need not end in a zero byte.
QString latin1(std::string_view text)
{
    return QString::fromLatin1(text.data(), qsizetype(text.size()));
}

// QUuid does not report bad text, it becomes a null id. That is why the null test is the check on
// the form here, and why a malformed id stops the request before it reaches the store.
QUuid idArgument(const ModelDriver& driver, const QJsonObject& request, const QString& name)
{
    const QUuid id(driver.stringArgument(request, name));
    if (id.isNull())
        throw DriverError{QStringLiteral("\"%1\" must be an id").arg(name)};
    return id;
}

// Turns the name into an enum value up front, so the store is handed a known colour and an unknown
// name becomes an error reply that says which argument was wrong.
EventColor colorArgument(const ModelDriver& driver, const QJsonObject& request, const QString& name)
{
    const std::optional<EventColor> color = eventColorFromString(driver.stringArgument(request, name).toStdString());
    if (!color)
        throw DriverError{QStringLiteral("\"%1\" must name an event colour").arg(name)};
    return *color;
}

// The setter refuses whatever it is given, so a "set" on such a property ends in the "wrong form"
// reply and leaves the store as it was.
DriverProperty readOnly(std::function<QJsonValue(const AppState&)> get)
{
    return {std::move(get), [](AppState&, const QJsonValue&) { return false; }};
}

// The GB figures and labels go out as the text the stats object has formatted, while the
// percentage and the fractions go out as returned, for callers that compare numbers.
QJsonObject statsJson(const SharedSystemStats& stats)
{
    return {{"cpuPercent", stats.cpuPercent()},
            {"ramFraction", stats.ramFraction()},
            {"ramUsedGB", QString::fromStdString(stats.ramUsedGB())},
            {"ramTotalGB", QString::fromStdString(stats.ramTotalGB())},
            {"ramLabel", QString::fromStdString(stats.ramLabel())},
            {"diskFraction", stats.diskFraction()},
            {"diskUsedGB", QString::fromStdString(stats.diskUsedGB())},
            {"diskTotalGB", QString::fromStdString(stats.diskTotalGB())},
            {"diskLabel", QString::fromStdString(stats.diskLabel())},
            {"osVersionString", QString::fromStdString(stats.osVersionString())},
            {"machineName", QString::fromStdString(stats.machineName())}};
}

} // namespace

// Must run before requests are read. Inserting does not replace an entry already in a table, so a
// name registered earlier by another group keeps its first meaning.
void registerWidgetDataOperations(ModelDriver& driver)
{
    AppState& state = driver.state;
    // A const view for reading arguments; the lambdas capture this reference and not a copy of the
    // driver.
    const ModelDriver& args = driver;
    driver.operations.insert({
        {"addRecentCommand",
         [&state, &args](const QJsonObject& r) {
             state.addRecentCommand(args.stringArgument(r, "line").toStdString(),
                                    args.stringArgument(r, "paneTitle").toStdString());
             return std::nullopt;
         }},
        {"removeRecentCommand",
         [&state, &args](const QJsonObject& r) {
             // The id is checked while the argument is built, so a bad one throws before the
             // removal starts.
             state.widgetData().removeRecentCommand(idArgument(args, r, "id"));
             return std::nullopt;
         }},
        {"clearRecentCommands",
         [&state](const QJsonObject&) { return state.widgetData().clearRecentCommands(), std::nullopt; }},
        {"addCalendarEvent",
         [&state, &args](const QJsonObject& r) {
             // The three values are converted before the call, so a bad colour adds no event. C++
             // leaves the order of these conversions open: with two bad arguments, which one the
             // reply names is not fixed.
             state.widgetData().addCalendarEvent(args.stringArgument(r, "dateKey").toStdString(),
                                                 args.stringArgument(r, "title").toStdString(),
                                                 colorArgument(args, r, "color"));
             return std::nullopt;
         }},
        {"removeCalendarEvent",
         [&state, &args](const QJsonObject& r) {
             // An event is addressed by its day and its id together.
             state.widgetData().removeCalendarEvent(args.stringArgument(r, "dateKey").toStdString(),
                                                    idArgument(args, r, "eventID"));
             return std::nullopt;
         }},
        {"updateCalendarEvent",
         [&state, &args](const QJsonObject& r) {
             // Title and colour travel together; a request that changes one of them still has to
             // send the other.
             state.widgetData().updateCalendarEvent(
                 args.stringArgument(r, "dateKey").toStdString(), idArgument(args, r, "eventID"),
                 args.stringArgument(r, "newTitle").toStdString(), colorArgument(args, r, "newColor"));
             return std::nullopt;
         }},
        {"addQuickActionFolder",
         [&state, &args](const QJsonObject& r) {
             state.widgetData().addQuickActionFolder(args.stringArgument(r, "label").toStdString(),
                                                     args.stringArgument(r, "path").toStdString());
             return std::nullopt;
         }},
        {"removeQuickActionFolder",
         [&state, &args](const QJsonObject& r) {
             state.widgetData().removeQuickActionFolder(idArgument(args, r, "id"));
             return std::nullopt;
         }},
        // The sampler starts with the first request: a store driven without
        // it runs no sampling thread.
        {"stats", [](const QJsonObject&) { return QJsonValue(statsJson(SharedSystemStats::shared())); }},
    });
    driver.properties.insert({
        {"widgetOrder",
         {[](const AppState& s) {
              QJsonArray names;
              for (WidgetType type : s.widgetData().widgetOrder())
                  names.append(latin1(toString(type)));
              return QJsonValue(names);
          },
          [](AppState& s, const QJsonValue& v) {
              if (!v.isArray())
                  return false;
              // The new order is collected apart from the store, so one unknown name late in the
              // list refuses the whole value and leaves the old order untouched. Repeated names
              // and an empty list are not filtered here and go on to the store as given.
              std::vector<WidgetType> order;
              for (const QJsonValue& name : v.toArray()) {
                  const std::optional<WidgetType> type = widgetTypeFromString(name.toString().toStdString());
                  if (!type)
                      return false;
                  order.push_back(*type);
              }
              s.widgetData().setWidgetOrder(std::move(order));
              return true;
          }}},
        {"recentCommands", readOnly([](const AppState& s) {
             QJsonArray list;
             for (const CommandRecord& record : s.widgetData().recentCommands())
                 list.append(record.toJson());
             return QJsonValue(list);
         })},
        {"calendarEvents",
         readOnly([](const AppState& s) { return QJsonValue(encodeCalendarEvents(s.widgetData().calendarEvents())); })},
        {"quickActionFolders", readOnly([](const AppState& s) {
             QJsonArray list;
             for (const QuickActionFolder& folder : s.widgetData().quickActionFolders()) {
                 QJsonObject o = folder.toJson();
                 // The icon name comes from a method of the folder and is added on top of its JSON
                 // form; insert would replace a value already under that key.
                 o.insert("iconName", QString::fromStdString(folder.iconName()));
                 list.append(o);
             }
             return QJsonValue(list);
         })},
    });
}

} // namespace vantile
