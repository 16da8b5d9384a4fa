// The driver's road into layouts, panes, terminal sizes and divider weights,
// and into a pane's session as a pane view reaches it.
#include "ModelDriver.h"

#include "sessions/PTYSessionManager.h"

#include <QJsonArray>

#include <algorithm>
#include <cmath>

namespace vantile {

namespace {

// Hands over the length along with the pointer, because a string_view need not end in a null byte.
QString layoutJson(LayoutType layout)
{
    const std::string_view name = toString(layout);
    return QString::fromUtf8(name.data(), qsizetype(name.size()));
}

// Reads back the names layoutJson writes. A missing argument, one that is not a string and an
// unknown name all throw, so a caller can use the result unchecked.
LayoutType layoutArgument(const ModelDriver& driver, const QJsonObject& request, const QString& name)
{
    const std::optional<LayoutType> layout = layoutTypeFromString(driver.stringArgument(request, name).toStdString());
    if (!layout)
        throw DriverError{QStringLiteral("\"%1\" must name a layout").arg(name)};
    return *layout;
}

// Whole numbers only; held to a range no operation can overflow with.
int intArgument(const ModelDriver& driver, const QJsonObject& request, const QString& name)
{
    const double value = driver.numberArgument(request, name);
    if (value != std::trunc(value))
        throw DriverError{QStringLiteral("\"%1\" must be a whole number").arg(name)};
    // Clamps before the cast, since converting a double outside int's range is undefined. 3e9
    // becomes 1000000, while 80 passes unchanged. Only the size is limited, not the sign: 0 and -3
    // reach the store as given.
    return int(std::clamp(value, -1e6, 1e6));
}

// An absent id becomes Undefined, not null, and QJsonObject::insert keeps no key for an Undefined
// value. setOptionalID does not take Undefined back: clearing needs an explicit null.
QJsonValue optionalID(const std::optional<QUuid>& id)
{
    return id ? QJsonValue(uuidJson(*id)) : QJsonValue(QJsonValue::Undefined);
}

// null clears; an id sets.
bool setOptionalID(const QJsonValue& value, const std::function<void(std::optional<QUuid>)>& set)
{
    // set returns nothing, so the comma operator supplies the true that reports the value as
    // accepted.
    if (value.isNull())
        return set(std::nullopt), true;
    const QUuid id(value.toString());
    // QUuid turns malformed text into a null id instead of failing, hence the isNull test. The &&
    // chain runs set only once both checks have passed, so a refused value changes nothing.
    return value.isString() && !id.isNull() && (set(id), true);
}

QJsonObject sizesJson(const TerminalSizeStore::TerminalSizes& sizes)
{
    QJsonObject object;
    for (const auto& [layout, value] : sizes)
        object.insert(QString::fromStdString(layout), int(value));
    return object;
}

QJsonObject weightsJson(const ProportionsStore::Proportions& weights)
{
    QJsonObject object;
    for (const auto& [id, weight] : weights)
        object.insert(uuidJson(id), weight);
    return object;
}

// All or nothing: the entries gather in a local map, and set runs once, after the last of them has
// passed. With one good entry and one whose weight is "2" in quotes, the result is false and the
// store is not touched. An empty object is accepted and hands over an empty map.
bool setWeights(const QJsonValue& value, const std::function<void(ProportionsStore::Proportions)>& set)
{
    if (!value.isObject())
        return false;
    ProportionsStore::Proportions weights;
    const QJsonObject object = value.toObject();
    for (auto it = object.begin(); it != object.end(); ++it) {
        // Keys are compared as ids from here on, so the same id spelled with and without braces
        // ends up as one entry, and the one visited last wins.
        const QUuid id(it.key());
        if (id.isNull() || !it.value().isDouble())
            return false;
        weights[id] = it.value().toDouble();
    }
    set(std::move(weights));
    return true;
}

// Builds a property from a getter and setter pair of LayoutStore. The member pointers are captured
// by value, so the property stays usable after this call returns.
DriverProperty layoutProperty(LayoutType (LayoutStore::*get)() const, void (LayoutStore::*set)(LayoutType))
{
    return {[get](const AppState& s) { return QJsonValue(layoutJson((s.layouts().*get)())); },
            [set](AppState& s, const QJsonValue& v) {
                // The lookup may run on a value that is no string, but the setter is reached only
                // when the type check and the lookup have both succeeded.
                const auto layout = layoutTypeFromString(v.toString().toStdString());
                return v.isString() && layout && ((s.layouts().*set)(*layout), true);
            }};
}

// Gives a property a setter that refuses every value. The caller sees the same false as for a
// value of the wrong JSON form, and the store is never reached.
DriverProperty readOnly(std::function<QJsonValue(const AppState&)> get)
{
    return {std::move(get), [](AppState&, const QJsonValue&) { return false; }};
}

} // namespace

void registerLayoutOperations(ModelDriver& driver)
{
    using S = AppState;
    using L = LayoutStore;
    // Both names are references to objects that outlive this function, so the [&] lambdas stored
    // in the driver stay valid for as long as the driver and its store do. A plain local captured
    // the same way would dangle once registration returns.
    AppState& state = driver.state;
    const ModelDriver& d = driver;
    // Adapts work that yields nothing to the Operation signature. The empty optional makes the
    // driver answer {"ok": true}, and a DriverError thrown inside passes straight through. The
    // work is copied into the wrapper, since the temporary lambda given here is gone after the
    // insert.
    const auto none = [](auto&& work) {
        return [work](const QJsonObject& request) -> std::optional<QJsonValue> {
            work(request);
            return std::nullopt;
        };
    };
    // map::insert leaves an existing entry alone, so an operation name has to be unique across all
    // the register functions; a second one under the same name would be dropped silently.
    driver.operations.insert({
        {"selectLayout", none([&](const QJsonObject& r) {
             // The flag may be left out and then counts as false. Once the key is present it must
             // be a real boolean: null or 1 makes boolArgument throw, and no layout is selected.
             const bool reset = r.contains("resetCustomGrid") && d.boolArgument(r, "resetCustomGrid");
             state.layouts().selectLayout(layoutArgument(d, r, "layout"), reset);
         })},
        {"requestCustomGridSize", none([&](const QJsonObject& r) {
             state.layouts().requestCustomGridSize(intArgument(d, r, "rows"), intArgument(d, r, "columns"));
         })},
        {"confirmPendingLayoutSwitch", none([&](const QJsonObject&) { state.layouts().confirmPendingLayoutSwitch(); })},
        {"newTab", none([&](const QJsonObject&) { state.layouts().newTab(); })},
        {"newPane", none([&](const QJsonObject& r) { state.layouts().newPane(d.paneArgument(r, "after")); })},
        {"closePane", none([&](const QJsonObject& r) { state.layouts().closePane(d.paneArgument(r, "pane")); })},
        {"focusPane", none([&](const QJsonObject& r) {
             const auto direction = paneFocusDirectionFromString(d.stringArgument(r, "direction").toStdString());
             // The check comes before the store call, so an unknown direction leaves the focus
             // where it was.
             if (!direction)
                 throw DriverError{QStringLiteral("\"direction\" must be previous, next, left, right, up or down")};
             state.layouts().focusPane(*direction);
         })},
        {"renamePane", none([&](const QJsonObject& r) {
             state.layouts().renamePane(d.paneArgument(r, "pane"), d.stringArgument(r, "newName").toStdString());
         })},
        {"togglePaneCollapse",
         none([&](const QJsonObject& r) { state.layouts().togglePaneCollapse(d.paneArgument(r, "pane")); })},
        {"openTerminalHere", none([&](const QJsonObject& r) {
             state.layouts().openTerminalHere(d.stringArgument(r, "folderPath").toStdString(),
                                              d.stringArgument(r, "title").toStdString());
         })},
        {"nextTerminalTitle",
         [&](const QJsonObject&) -> std::optional<QJsonValue> {
             // Not wrapped in none, because this operation has a value to return, printed as
             // {"result": title}.
             return QJsonValue(QString::fromStdString(state.layouts().nextTerminalTitle()));
         }},
        {"setTerminalDimensions", none([&](const QJsonObject& r) {
             // The size goes to the layout the request names, which need not be the current one.
             state.terminalSizes().setTerminalDimensions(intArgument(d, r, "cols"), intArgument(d, r, "rows"),
                                                         layoutArgument(d, r, "layout"));
         })},
        {"resetTerminalDimensions", none([&](const QJsonObject& r) {
             state.terminalSizes().resetTerminalDimensions(layoutArgument(d, r, "layout"));
         })},
        // As a pane view does when it first shows its pane.
        {"show", none([&](const QJsonObject& r) {
             const QUuid id = d.paneArgument(r, "pane");
             const auto& panes = state.layouts().paneList();
             // paneArgument only parses an id given as text and does not look it up, so the pane
             // is searched for here. The search also yields the working directory the session call
             // needs, and an unknown id throws before any session is asked for.
             const auto pane = std::find_if(panes.begin(), panes.end(), [&](const PaneInfo& p) { return p.id == id; });
             if (pane == panes.end())
                 throw DriverError{QStringLiteral("no such pane")};
             // This is the step that "show it first" in the errors of type and sessionLines refers
             // to: those use registeredSession and throw when it finds nothing.
             const auto session = state.sessionManager().session(id, pane->workingDirectory);
             // Flushes first and checks for a reparse last, so that the check runs with the
             // waiting output delivered and the session already marked as displayed. Keep the
             // three calls in this order.
             session->outputRoad().flushNow();
             session->setDisplayed(true);
             session->outputRoad().reparseIfNeeded();
         })},
        // As keys typed into the pane.
        {"type", none([&](const QJsonObject& r) {
             const auto session = state.sessionManager().registeredSession(d.paneArgument(r, "pane"));
             // An id that belongs to no pane ends here too, with the same message as a pane not
             // yet shown.
             if (!session)
                 throw DriverError{QStringLiteral("the pane has no session; show it first")};
             session->writeInput(d.stringArgument(r, "text").toStdString(), true);
         })},
    });

    // Setters answer false for a value they do not take and true once the store has been called.
    // The names share one map with the properties of the other areas, and insert keeps the earlier
    // entry if two collide.
    driver.properties.insert({
        {"currentLayout", layoutProperty(&L::currentLayout, &L::setCurrentLayout)},
        {"lastNonCustomLayout", layoutProperty(&L::lastNonCustomLayout, &L::setLastNonCustomLayout)},
        {"customGridRows", readOnly([](const S& s) { return QJsonValue(s.layouts().customGridRows()); })},
        {"customGridColumns", readOnly([](const S& s) { return QJsonValue(s.layouts().customGridColumns()); })},
        {"currentPaneIDs", readOnly([](const S& s) {
             QJsonArray list;
             for (const QUuid& id : s.layouts().currentPaneIDs())
                 list.append(uuidJson(id));
             return QJsonValue(list);
         })},
        {"activePaneID",
         {[](const S& s) { return optionalID(s.layouts().activePaneID()); },
          [](S& s, const QJsonValue& v) {
              // null leaves no pane active. The id is checked for form only, not against the pane
              // list.
              return setOptionalID(v, [&s](auto id) { s.layouts().setActivePaneID(id); });
          }}},
        {"pendingLayoutSwitch",
         {[](const S& s) {
              const auto& pending = s.layouts().pendingLayoutSwitch();
              // With no switch waiting, the property is Undefined, not an object with empty
              // fields, so a script can test for the presence of the whole value.
              if (!pending)
                  return QJsonValue(QJsonValue::Undefined);
              QJsonObject o{{"layout", layoutJson(pending->layout)},
                            {"resetCustomGrid", pending->resetCustomGrid},
                            {"runningPaneCount", pending->runningPaneCount}};
              // The size is added only when the pending switch carries one. A switch without it
              // shows just layout, resetCustomGrid and runningPaneCount.
              if (pending->customGridSize)
                  o.insert("customGridSize",
                           QJsonObject{{"rows", pending->customGridSize->rows},
                                       {"columns", pending->customGridSize->columns}});
              return QJsonValue(o);
          },
          // The alert's Cancel clears it; nothing else writes it from outside.
          [](S& s, const QJsonValue& v) {
              // Only null is accepted, so the object the getter returns cannot be written back.
              return v.isNull() && (s.layouts().setPendingLayoutSwitch(std::nullopt), true);
          }}},
        {"showLayoutSwitchAlert", boolProperty(&L::showLayoutSwitchAlert, &L::setShowLayoutSwitchAlert)},
        {"renameTargetPaneID",
         {[](const S& s) { return optionalID(s.layouts().renameTargetPaneID()); },
          [](S& s, const QJsonValue& v) {
              return setOptionalID(v, [&s](auto id) { s.layouts().setRenameTargetPaneID(id); });
          }}},
        {"showRenameAlert", boolProperty(&L::showRenameAlert, &L::setShowRenameAlert)},
        {"layoutTerminalCols",
         readOnly([](const S& s) { return QJsonValue(sizesJson(s.terminalSizes().layoutTerminalCols())); })},
        {"layoutTerminalRows",
         readOnly([](const S& s) { return QJsonValue(sizesJson(s.terminalSizes().layoutTerminalRows())); })},
        {"paneProportions",
         {[](const S& s) { return QJsonValue(weightsJson(s.proportions().paneProportions())); },
          [](S& s, const QJsonValue& v) {
              // The map built by setWeights is passed by value and moved on, so it is not copied
              // again on its way to the store.
              return setWeights(v, [&s](auto w) { s.proportions().setPaneProportions(std::move(w)); });
          }}},
        {"rowProportions",
         {[](const S& s) { return QJsonValue(weightsJson(s.proportions().rowProportions())); },
          [](S& s, const QJsonValue& v) {
              return setWeights(v, [&s](auto w) { s.proportions().setRowProportions(std::move(w)); });
          }}},
    });

    // These values are computed from the store at each dump and have no setter. The function
    // captures nothing and works on the state it is handed.
    driver.dumpExtras.push_back([](const S& s, QJsonObject& dump) {
        QJsonArray shown;
        // Uses the same paneJson as the "panes" property, so an entry here can be compared field
        // by field with the one in the full list.
        for (const PaneInfo& pane : s.layouts().displayedPanes())
            shown.append(paneJson(s, pane));
        dump.insert("displayedPanes", shown);
        dump.insert("effectiveTerminalFontSize", s.terminalSizes().effectiveTerminalFontSize());
        dump.insert("currentTerminalCols", s.terminalSizes().currentTerminalCols());
        dump.insert("currentTerminalRows", s.terminalSizes().currentTerminalRows());
    });
}

} // namespace vantile
