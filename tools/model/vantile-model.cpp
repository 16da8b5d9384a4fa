// Runs one application store on the defaults under $XDG_CONFIG_HOME and
// answers store operations given as JSON lines on standard input, one JSON
// line each (see README).
#include "ModelDriver.h"

#include "platform/qt/AppIdentity.h"
#include "platform/qt/DefaultsStore.h"
#include "platform/qt/SystemBeep.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QJsonDocument>
#include <QTimer>

#include <iostream>
#include <string>

using namespace vantile;

namespace {

// The compact form keeps a reply on one line, which the line protocol depends on. std::endl also
// flushes, so a script waiting on a pipe gets the reply before it sends the next request.
void answer(const QJsonObject& reply)
{
    std::cout << QJsonDocument(reply).toJson(QJsonDocument::Compact).toStdString() << std::endl;
}

void error(const QString& text)
{
    answer({{"error", text}});
}

// Later steps win: the extras see the finished properties and may add to or replace them, and the
// beep count is written last.
QJsonObject dump(const ModelDriver& driver)
{
    QJsonObject result;
    for (const auto& [name, property] : driver.properties) {
        const QJsonValue value = property.get(driver.state);
        // A getter can return an undefined value to leave its key out of the dump.
        if (!value.isUndefined())
            result.insert(name, value);
    }
    for (const auto& extra : driver.dumpExtras)
        extra(driver.state, result);
    result.insert("beeps", driver.beeps);
    return result;
}

} // namespace

// The defaults, the store and the driver are built in the order in which they refer to one
// another, and are destroyed in reverse.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    DefaultsStore defaults(Paths::configDirectory() + QStringLiteral("/defaults.json"));
    const std::shared_ptr<AppState> state = AppState::create(defaults);
    ModelDriver driver(*state);
    // The count runs from the start of the process; a dump reads it without resetting it.
    SystemBeep::setHandler([&driver] { ++driver.beeps; });
    registerStoreOperations(driver);
    registerLayoutOperations(driver);
    registerWidgetDataOperations(driver);
    registerShortcutOperations(driver);
    registerSnapshotOperations(driver);
    registerSettingsOperations(driver);

    std::string line;
    while (std::getline(std::cin, line)) {
        QJsonParseError parseError;
        const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromStdString(line), &parseError);
        // An array or a blank line is refused here too, and the loop goes on with the next line.
        if (parseError.error != QJsonParseError::NoError || !document.isObject()) {
            error(QStringLiteral("not a JSON object"));
            continue;
        }
        const QJsonObject request = document.object();
        const QString op = request.value("op").toString();
        // The built-in names are tested before the table, so an operation registered as "dump",
        // "set", "wait" or "quit" would not be reached.
        if (op == "dump") {
            answer(dump(driver));
        } else if (op == "set") {
            const auto it = driver.properties.find(request.value("property").toString());
            if (it == driver.properties.end())
                error(QStringLiteral("unknown property"));
            else if (!it->second.set(*state, request.value("value")))
                error(QStringLiteral("value of the wrong form for ") + it->first);
            else
                answer({{"ok", true}});
        } else if (op == "wait") {
            // A missing or non-numeric value becomes -1 and so fails the range test below.
            const double seconds = request.value("seconds").toDouble(-1);
            if (!(seconds >= 0 && seconds <= 3600)) {
                error(QStringLiteral("seconds must be a number from 0 to 3600"));
                continue;
            }
            QEventLoop loop;
            // Events keep running during the wait, so timers of the store can fire. 1.5 seconds
            // becomes 1500 ms, and the upper limit of 3600 gives 3,600,000, well within an int.
            QTimer::singleShot(int(seconds * 1000), &loop, &QEventLoop::quit);
            loop.exec();
            answer({{"ok", true}});
        } else if (op == "quit") {
            // As the quit flow does: every setting, then the snapshot.
            state->saveSessionState();
            const bool written = defaults.flush();
            answer(written ? QJsonObject{{"ok", true}} : QJsonObject{{"error", "the defaults could not be written"}});
            // The exit status repeats the reply: 0 when the defaults were written, 1 when not.
            return written ? 0 : 1;
        } else if (const auto found = driver.operations.find(op); found != driver.operations.end()) {
            try {
                // An operation without a result is answered with ok; a DriverError costs this
                // request its result but does not end the loop.
                const std::optional<QJsonValue> result = found->second(request);
                answer(result ? QJsonObject{{"result", *result}} : QJsonObject{{"ok", true}});
            } catch (const DriverError& failure) {
                error(failure.message);
            }
        } else {
            error(QStringLiteral("unknown operation \"%1\"").arg(op));
        }
        // Writes of this line land as in the program, at the end of its turn.
        QCoreApplication::processEvents();
    }
    // Input ended without "quit": pending saves go to the defaults first so that the flush can
    // write them. saveSessionState is not called on this path.
    state->flushPendingSaves();
    defaults.flush();
    return 0;
}
