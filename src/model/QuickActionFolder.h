#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QUuid>

#include <optional>
#include <string>
#include <vector>

namespace vantile {

// A directory on the user's shortlist, where a new terminal opens in one
// click.
struct QuickActionFolder {
    QUuid id;
    std::string label;
    std::string path;

    bool operator==(const QuickActionFolder&) const = default;

    // The symbol drawn for the folder, chosen by its whole label in lower
    // case ("Downloads" gives "arrow.down.circle"), "folder" for any other.
    std::string iconName() const;

    // Downloads, Documents and Desktop where the system names them, then
    // Projects in the home folder; made once per run.
    static const std::vector<QuickActionFolder>& defaults();

    // {"id" (in capitals), "label", "path"}.
    QJsonObject toJson() const;
    static std::optional<QuickActionFolder> fromJson(const QJsonValue& value);
};

} // namespace vantile
