// Runs one application store on the defaults under $XDG_CONFIG_HOME and
// answers store operations given as JSON lines on standard input, one JSON
// line each (see README).
#include "model/AppState.h"
#include "platform/qt/AppIdentity.h"
#include "platform/qt/DefaultsStore.h"
#include "platform/qt/SystemBeep.h"
#include "sessions/PTYSession.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>

#include <functional>
#include <iostream>
#include <map>
#include <string>

using namespace vantile;

namespace {

// One entry of the table that "dump" reads and "set" writes. A getter may return Undefined, which
// leaves the property out of the dump.
struct Property {
    std::function<QJsonValue(const AppState&)> get;
    // False when the value has the wrong JSON form.
    std::function<bool(AppState&, const QJsonValue&)> set;
};

// Takes pointers to AppState's getter and setter. The && stops before the setter when the JSON
// type is wrong, so the text "true" leaves the state as it was. The comma expression then yields
// true whatever the setter returns, even void.
template <typename Getter, typename Setter> Property boolProperty(Getter get, Setter set)
{
    return {[get](const AppState& s) { return QJsonValue((s.*get)()); },
            [set](AppState& s, const QJsonValue& v) { return v.isBool() && ((s.*set)(v.toBool()), true); }};
}

// Accepts any JSON number, whole or not, and hands it on without a range check; limits are left to
// the setter.
template <typename Getter, typename Setter> Property doubleProperty(Getter get, Setter set)
{
    return {[get](const AppState& s) { return QJsonValue((s.*get)()); },
            [set](AppState& s, const QJsonValue& v) { return v.isDouble() && ((s.*set)(v.toDouble()), true); }};
}

// Converts between the state's UTF-8 std::string and Qt's string on the way out and in.
template <typename Getter, typename Setter> Property stringProperty(Getter get, Setter set)
{
    return {[get](const AppState& s) { return QJsonValue(QString::fromStdString((s.*get)())); },
            [set](AppState& s, const QJsonValue& v) {
                return v.isString() && ((s.*set)(v.toString().toStdString()), true);
            }};
}

QJsonObject paneJson(const PaneInfo& pane)
{
    QJsonObject o{{"id", QString::fromStdString(PTYSession::uuidString(pane.id))},
                  {"title", QString::fromStdString(pane.title)},
                  {"sessionName", QString::fromStdString(pane.sessionName)},
                  {"isCollapsed", pane.isCollapsed},
                  {"needsLayoutPicker", pane.needsLayoutPicker}};
    // The key is left out when there is no directory, so a reader must test for its presence and
    // not for null.
    if (pane.workingDirectory)
        o.insert("workingDirectory", QString::fromStdString(*pane.workingDirectory));
    return o;
}

// The table is built on the first call and kept. Its functions capture no state object; the caller
// passes one in each time. The keys are the names that "set" accepts and "dump" prints.
const std::map<QString, Property>& properties()
{
    using S = AppState;
    static const std::map<QString, Property> table = {
        {"accentPreset",
         {[](const S& s) { return QJsonValue(QString::fromUtf8(toString(s.accentPreset()))); },
          [](S& s, const QJsonValue& v) {
              // A name that matches no preset gives no value, and the setter is not reached.
              const auto preset = themePresetFromString(v.toString().toStdString());
              return preset && ((s.setAccentPreset(*preset)), true);
          }}},
        {"noteContent", stringProperty(&S::noteContent, &S::setNoteContent)},
        {"isPreviewing", boolProperty(&S::isPreviewing, &S::setIsPreviewing)},
        {"noteLastEdited",
         {[](const S& s) { return QJsonValue(double(s.noteLastEdited().toMSecsSinceEpoch()) / 1000.0); },
          [](S& s, const QJsonValue& v) {
              // JSON carries seconds and Qt takes milliseconds: 1.5 becomes 1500. The getter
              // divides by 1000.0, so the fraction survives the way back.
              return v.isDouble()
                  && (s.setNoteLastEdited(QDateTime::fromMSecsSinceEpoch(qint64(v.toDouble() * 1000), Qt::UTC)), true);
          }}},
        {"showLeftSidebar", boolProperty(&S::showLeftSidebar, &S::setShowLeftSidebar)},
        {"showRightSidebar", boolProperty(&S::showRightSidebar, &S::setShowRightSidebar)},
        {"leftSidebarWidth", doubleProperty(&S::leftSidebarWidth, &S::setLeftSidebarWidth)},
        {"isLayoutsCollapsed", boolProperty(&S::isLayoutsCollapsed, &S::setIsLayoutsCollapsed)},
        {"isQuickActionsCollapsed", boolProperty(&S::isQuickActionsCollapsed, &S::setIsQuickActionsCollapsed)},
        {"showSystemStats", boolProperty(&S::showSystemStats, &S::setShowSystemStats)},
        {"showShortcuts", boolProperty(&S::showShortcuts, &S::setShowShortcuts)},
        {"showCalendar", boolProperty(&S::showCalendar, &S::setShowCalendar)},
        {"showNotes", boolProperty(&S::showNotes, &S::setShowNotes)},
        {"showRecentCommands", boolProperty(&S::showRecentCommands, &S::setShowRecentCommands)},
        {"terminalFontSize", doubleProperty(&S::terminalFontSize, &S::setTerminalFontSize)},
        {"terminalFontName", stringProperty(&S::terminalFontName, &S::setTerminalFontName)},
        {"terminalTextColorHex", stringProperty(&S::terminalTextColorHex, &S::setTerminalTextColorHex)},
        {"terminalBgColorHex", stringProperty(&S::terminalBgColorHex, &S::setTerminalBgColorHex)},
        {"cpuColorHex", stringProperty(&S::cpuColorHex, &S::setCpuColorHex)},
        {"ramColorHex", stringProperty(&S::ramColorHex, &S::setRamColorHex)},
        {"diskColorHex", stringProperty(&S::diskColorHex, &S::setDiskColorHex)},
        {"ringColorPreset",
         {[](const S& s) {
              // With no preset chosen the key is missing from the dump, not null.
              return s.ringColorPreset() ? QJsonValue(QString::fromUtf8(toString(*s.ringColorPreset())))
                                         : QJsonValue(QJsonValue::Undefined);
          },
          [](S& s, const QJsonValue& v) {
              // An explicit null clears the choice. A request without "value" gives Undefined,
              // which is not null, and goes on to the name lookup.
              if (v.isNull())
                  return s.setRingColorPreset(std::nullopt), true;
              const auto preset = ringColorPresetFromString(v.toString().toStdString());
              return preset && (s.setRingColorPreset(preset), true);
          }}},
        {"ringOpacity", doubleProperty(&S::ringOpacity, &S::setRingOpacity)},
        {"terminalOpacity", doubleProperty(&S::terminalOpacity, &S::setTerminalOpacity)},
        {"defaultShell", stringProperty(&S::defaultShell, &S::setDefaultShell)},
        {"panes",
         {[](const S& s) {
              // Panes can be read but not set: the setter below refuses every value, so "set"
              // answers with the wrong-form error.
              QJsonArray list;
              for (const PaneInfo& pane : s.paneList())
                  list.append(paneJson(pane));
              return QJsonValue(list);
          },
          [](S&, const QJsonValue&) { return false; }}},
        {"notesFocusTrigger",
         {[](const S& s) { return QJsonValue(s.notesFocusTrigger()); },
          [](S& s, const QJsonValue& v) { return v.isDouble() && (s.setNotesFocusTrigger(v.toInt()), true); }}},
        {"showWelcome", boolProperty(&S::showWelcome, &S::setShowWelcome)},
        {"showSettings", boolProperty(&S::showSettings, &S::setShowSettings)},
    };
    return table;
}

// Compact form has no line breaks, so each reply is exactly one line. std::endl flushes it, which
// a caller waiting on a pipe needs before it sends the next request.
void answer(const QJsonObject& reply)
{
    std::cout << QJsonDocument(reply).toJson(QJsonDocument::Compact).toStdString() << std::endl;
}

void error(const QString& text)
{
    answer({{"error", text}});
}

} // namespace

// Handles one request at a time and writes one reply for each, in order, until "quit" or the end
// of input. A bad request gets an error reply and does not end the loop.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // Counts beeps instead of sounding them. The total runs from the start and is not reset by a
    // dump.
    int beeps = 0;
    SystemBeep::setHandler([&beeps] { ++beeps; });

    // Declared before the state, so it is destroyed after this function lets go of the state.
    DefaultsStore defaults(Paths::configDirectory() + QStringLiteral("/defaults.json"));
    const std::shared_ptr<AppState> state = AppState::create(defaults);

    // Operations that take no arguments. They are looked up after the names handled in the loop,
    // so an entry called "dump", "set", "wait" or "quit" would never be reached.
    const std::map<QString, std::function<void()>> operations = {
        {"toggleLeftSidebar", [&] { state->toggleLeftSidebar(); }},
        {"toggleRightSidebar", [&] { state->toggleRightSidebar(); }},
        {"dismissWelcome", [&] { state->dismissWelcome(); }},
        {"launched", [&] { state->completeLaunchAfterFirstFrame(); }},
    };

    std::string line;
    while (std::getline(std::cin, line)) {
        QJsonParseError parseError;
        const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromStdString(line), &parseError);
        // Valid JSON is not enough: an array parses but is refused here. A blank line fails to
        // parse and also gets an error reply.
        if (parseError.error != QJsonParseError::NoError || !document.isObject()) {
            error(QStringLiteral("not a JSON object"));
            continue;
        }
        const QJsonObject request = document.object();
        const QString op = request.value("op").toString();
        if (op == "dump") {
            QJsonObject dump;
            for (const auto& [name, property] : properties()) {
                const QJsonValue value = property.get(*state);
                // Undefined marks a property with no value at present.
                if (!value.isUndefined())
                    dump.insert(name, value);
            }
            // Not in the property table, so "set" does not know this name.
            dump.insert("beeps", beeps);
            answer(dump);
        } else if (op == "set") {
            // The three outcomes exclude each other, so exactly one reply is written.
            const auto it = properties().find(request.value("property").toString());
            if (it == properties().end())
                error(QStringLiteral("unknown property"));
            else if (!it->second.set(*state, request.value("value")))
                error(QStringLiteral("value of the wrong form for ") + it->first);
            else
                answer({{"ok", true}});
        } else if (op == "wait") {
            // A missing or non-numeric value becomes -1 and falls to the range check below.
            const double seconds = request.value("seconds").toDouble(-1);
            if (!(seconds >= 0 && seconds <= 3600)) {
                error(QStringLiteral("seconds must be a number from 0 to 3600"));
                continue;
            }
            // Reading standard input blocks the event loop, so timers get time to fire mainly
            // here. The fraction counts: 0.25 seconds gives 250 ms. The upper limit of 3600 gives
            // 3,600,000 ms, well within an int.
            QEventLoop loop;
            QTimer::singleShot(int(seconds * 1000), &loop, &QEventLoop::quit);
            loop.exec();
            answer({{"ok", true}});
        } else if (op == "quit") {
            // The state's pending saves go first, so that the flush after them covers those values
            // too.
            state->flushPendingSaves();
            const bool written = defaults.flush();
            // The reply goes out before the process ends, and the exit status says the same: 0
            // when written, 1 when not.
            answer(written ? QJsonObject{{"ok", true}} : QJsonObject{{"error", "the defaults could not be written"}});
            return written ? 0 : 1;
        } else if (const auto found = operations.find(op); found != operations.end()) {
            found->second();
            answer({{"ok", true}});
        } else {
            error(QStringLiteral("unknown operation \"%1\"").arg(op));
        }
        // Writes of this line land as in the program, at the end of its turn.
        QCoreApplication::processEvents();
    }
    // Input ended without "quit". The same two steps run in the same order, but there is no
    // request to answer, so nothing is printed.
    state->flushPendingSaves();
    defaults.flush();
    return 0;
}
