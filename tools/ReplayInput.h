#pragma once

#include <QJsonObject>
#include <QString>

#include <functional>
#include <memory>

namespace vantile {

class ManualClock;
class PTYSession;

// Types into one pane over the replayed session: its input view over a
// stand-in output at the session's size, fed the events of a file with one
// JSON object per line. Needs a QApplication.
class ReplayInput {
public:
    struct Hooks {
        ManualClock* clock = nullptr;
        // Feeds shell output through the session and settles it.
        std::function<void(const std::string&)> output;
    };

    ReplayInput(std::shared_ptr<PTYSession> session, int cols, int rows, Hooks hooks);
    ~ReplayInput();

    // Runs every event of the file in order; false with a message naming the
    // line on the first bad one.
    bool run(const QString& path, QString* error);
    // What the view holds afterwards (the composition), for the model JSON.
    QJsonObject state() const;

private:
    bool runEvent(const QJsonObject& event, QString* error);
    bool runMouseEvent(const QJsonObject& event, QString* error);
    bool runWheelEvent(const QJsonObject& event, QString* error);
    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace vantile
