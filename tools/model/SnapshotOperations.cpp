// The driver's road into the session snapshot and the grid presets, with a
// scripted presenter answering the save and open panels.
#include "ModelDriver.h"

#include "platform/qt/FilePanelPresenter.h"
#include "sessions/PTYSessionManager.h"

#include <QJsonArray>

#include <memory>

namespace vantile {

namespace {

// Takes any container of std::string, and keeps its order.
QJsonArray linesJson(const auto& lines)
{
    QJsonArray list;
    for (const std::string& line : lines)
        list.append(QString::fromStdString(line));
    return list;
}

// Unlike paneArgument this takes no index, only an id as text. QUuid yields a null id for
// malformed text, which is turned into an error here.
QUuid idArgument(const ModelDriver& driver, const QJsonObject& request, const QString& name)
{
    const QUuid id(driver.stringArgument(request, name));
    if (id.isNull())
        throw DriverError{QStringLiteral("\"%1\" must be an id").arg(name)};
    return id;
}

} // namespace

void registerSnapshotOperations(ModelDriver& driver)
{
    AppState& state = driver.state;
    const ModelDriver& d = driver;
    // Lives as long as the driver's process; every panel asks it.
    static ScriptedFilePanelPresenter panels;
    // Replaces the presenter for the whole process, not just for this driver. The pointer stays
    // valid after registration because the object is static, and for the same reason the lambdas
    // below can use it without capturing it.
    FilePanelPresenter::setCurrent(&panels);
    const auto none = [](auto&& work) {
        return [work](const QJsonObject& request) -> std::optional<QJsonValue> {
            work(request);
            return std::nullopt;
        };
    };
    driver.operations.insert({
        {"saveSessionState", none([&](const QJsonObject&) { state.saveSessionState(); })},
        {"quitCancelled", none([&](const QJsonObject&) { state.quitCancelled(); })},
        {"savePreset", none([&](const QJsonObject& r) {
             // Takes the grid from the layout store at the moment of the call, so a script sets up
             // the custom grid first and saves it afterwards.
             state.presets().savePreset(d.stringArgument(r, "name").toStdString(), state.layouts().customGrid());
         })},
        {"renamePreset", none([&](const QJsonObject& r) {
             state.presets().renamePreset(idArgument(d, r, "id"), d.stringArgument(r, "newName").toStdString());
         })},
        {"deletePreset", none([&](const QJsonObject& r) {
             // Only the id is filled in and the other fields keep their defaults, so the delete
             // depends on the store finding the preset by its id.
             GridPreset preset;
             preset.id = idArgument(d, r, "id");
             state.presets().deletePreset(preset);
         })},
        {"exportPresets", none([&](const QJsonObject&) { state.presets().exportPresets(); })},
        {"importPresets", none([&](const QJsonObject&) { state.presets().importPresets(); })},
        // Answers the next save or open panel: a path, or "cancel".
        {"panel", none([&](const QJsonObject& r) {
             const QString answer = d.stringArgument(r, "answer");
             // Queue the answer before the operation that opens the panel, such as exportPresets.
             // The word cancel is taken as a dismissed panel, so a file of that name has to be
             // given as a path like ./cancel.
             panels.queueAnswer(answer == "cancel" ? std::nullopt : std::optional(answer));
         })},
        // What a pane's session holds, restored or live.
        {"sessionLines",
         [&](const QJsonObject& r) -> std::optional<QJsonValue> {
             // Looks only for a session that is already registered, so asking for the lines does
             // not show the pane or begin anything.
             const auto session = state.sessionManager().registeredSession(d.paneArgument(r, "pane"));
             if (!session)
                 throw DriverError{QStringLiteral("the pane has no session; show it first")};
             return QJsonValue(
                 QJsonObject{{"isRestoredSession", session->restorer().isRestoredSession()},
                             {"rawLines", linesJson(session->rawLines())},
                             {"rawCurrentLine", QString::fromStdString(session->rawCurrentLine())},
                             {"currentWorkingDirectory", QString::fromStdString(session->currentWorkingDirectory())},
                             {"terminalTitle", QString::fromStdString(session->terminalTitle())},
                             {"cursorStyle", session->cursorStyle()}});
         }},
    });

    // Both are read-only: their setters return false for any value, and presets change through the
    // operations above.
    driver.properties.insert({
        {"savedPresets",
         {[](const AppState& s) { return QJsonValue(GridPreset::encodeList(s.presets().savedPresets())); },
          [](AppState&, const QJsonValue&) { return false; }}},
        {"didSaveSessionThisQuit",
         {[](const AppState& s) { return QJsonValue(s.didSaveSessionThisQuit()); },
          [](AppState&, const QJsonValue&) { return false; }}},
    });
    driver.dumpExtras.push_back([](const AppState& s, QJsonObject& dump) {
        QJsonObject pending;
        // Sessions waiting to be restored, keyed by pane id. rawLines is a count here, whereas
        // sessionLines returns the text under the same name: 200 saved lines read as 200, not as a
        // list.
        for (const auto& [id, data] : s.sessionManager().pendingRestoreData())
            pending.insert(
                uuidJson(id),
                QJsonObject{{"rawLines", int(data.rawLines.size())},
                            {"currentWorkingDirectory", QString::fromStdString(data.currentWorkingDirectory)}});
        dump.insert("pendingRestoreData", pending);
        // A running total, so comparing it before and after an operation tells whether that
        // operation opened a panel.
        dump.insert("panelsAsked", int(panels.requests().size()));
    });
}

} // namespace vantile
