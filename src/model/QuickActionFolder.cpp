/*
 * Chooses a folder's symbol, builds the default shortlist and converts folders to and from JSON.
 * toJson and fromJson have to agree on three string fields; QUuid reads an id in either case and
 * with or without braces, so the capitals written here come back as the same id.
 */
#include "model/QuickActionFolder.h"

#include <QDir>
#include <QStandardPaths>

#include <array>
#include <string_view>
#include <utility>

namespace vantile {

std::string QuickActionFolder::iconName() const
{
    // Keep the array's size equal to its rows: a spare element would hold an empty name and a null
    // symbol, and an empty label would match it.
    static const std::array<std::pair<std::string_view, const char*>, 17> kSymbols = {{
        {"downloads", "arrow.down.circle"},
        {"documents", "doc.circle"},
        {"desktop", "desktopcomputer"},
        {"projects", "folder.circle"},
        {"project", "folder.circle"},
        {"sites", "folder.circle"},
        {"code", "folder.circle"},
        {"github", "folder.circle"},
        {"applications", "app.dashed"},
        {"movies", "film"},
        {"video", "film"},
        {"music", "music.note"},
        {"audio", "music.note"},
        {"pictures", "photo"},
        {"photos", "photo"},
        {"images", "photo"},
        {"trash", "trash"},
    }};
    // Lowered through QString, which handles letters beyond ASCII. The whole label has to match,
    // so "My Music" gets "folder".
    const std::string lower = QString::fromStdString(label).toLower().toStdString();
    for (const auto& [name, symbol] : kSymbols)
        if (name == lower)
            return symbol;
    return "folder";
}

const std::vector<QuickActionFolder>& QuickActionFolder::defaults()
{
    // The lambda runs once, on the first call. Its ids are random, so they hold for this run and
    // differ in the next.
    static const std::vector<QuickActionFolder> folders = [] {
        std::vector<QuickActionFolder> result;
        const std::pair<QStandardPaths::StandardLocation, const char*> systemFolders[] = {
            {QStandardPaths::DownloadLocation, "Downloads"},
            {QStandardPaths::DocumentsLocation, "Documents"},
            {QStandardPaths::DesktopLocation, "Desktop"},
        };
        for (const auto& [location, name] : systemFolders) {
            const QStringList paths = QStandardPaths::standardLocations(location);
            if (!paths.isEmpty() && !paths.first().isEmpty())
                result.push_back({QUuid::createUuid(), name, paths.first().toStdString()});
        }
        // Added without checking that the directory exists, so the list is never empty.
        result.push_back({QUuid::createUuid(), "Projects", (QDir::homePath() + "/Projects").toStdString()});
        return result;
    }();
    return folders;
}

QJsonObject QuickActionFolder::toJson() const
{
    return {{"id", id.toString(QUuid::WithoutBraces).toUpper()},
            {"label", QString::fromStdString(label)},
            {"path", QString::fromStdString(path)}};
}

std::optional<QuickActionFolder> QuickActionFolder::fromJson(const QJsonValue& value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject o = value.toObject();
    const QJsonValue id = o.value("id");
    const QJsonValue label = o.value("label");
    const QJsonValue path = o.value("path");
    if (!id.isString() || !label.isString() || !path.isString())
        return std::nullopt;
    // Text that is no UUID, such as "abc", parses to the null id, so this check rejects malformed
    // ids as well as an all-zero one.
    const QUuid uuid(id.toString());
    if (uuid.isNull())
        return std::nullopt;
    return QuickActionFolder{uuid, label.toString().toStdString(), path.toString().toStdString()};
}

} // namespace vantile
