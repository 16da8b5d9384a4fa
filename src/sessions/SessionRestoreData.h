#pragma once

#include <QJsonObject>

#include <optional>
#include <string>
#include <vector>

namespace vantile {

// What a pane showed when the program quit, saved in the session snapshot and
// applied to the pane's new session at the next launch. A plain value; its
// JSON form is an object with exactly these seven keys.
struct SessionRestoreData {
    std::vector<std::string> rawLines; // committed lines, escapes kept, oldest first
    std::string rawCurrentLine;
    std::string currentWorkingDirectory; // empty when the shell reported none
    std::string terminalTitle;
    int cursorStyle = 0;
    std::vector<std::string> altRawLines;
    std::string altRawCurrentLine;

    bool operator==(const SessionRestoreData&) const = default;

    // Every key, also for empty values.
    QJsonObject toJson() const;

    // Every key must be present with its own type: a missing key, a null, a
    // value of another type or a cursor style that is no whole number fails
    // the whole record, and `error` (when given) names the key. Other keys
    // are ignored.
    static std::optional<SessionRestoreData> fromJson(const QJsonObject& object, std::string* error = nullptr);
};

} // namespace vantile
