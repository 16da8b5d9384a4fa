#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QUuid>

#include <optional>
#include <string>
#include <vector>

namespace vantile {

// A named custom grid size. Presets saved from the store hold 1 to 8 rows and
// columns; imported ones may hold any integer.
struct GridPreset {
    QUuid id;
    std::string name;
    int rows = 1;
    int columns = 1;

    bool operator==(const GridPreset&) const = default;

    // Names are one name when they are the same text up to canonical
    // equivalence; letter case counts and nothing is trimmed.
    static bool namesEqual(const std::string& a, const std::string& b);

    // The stored and exchanged form: an array of objects with exactly "id"
    // (capitals), "name", "rows" and "columns".
    static QJsonArray encodeList(const std::vector<GridPreset>& presets);
    static QByteArray toJson(const std::vector<GridPreset>& presets); // compact
    // The whole list or nothing: one preset missing a key, holding a value of
    // another type, an id that is no UUID, or rows or columns that are not
    // integers fitting an int rejects it; other keys are ignored.
    static std::optional<std::vector<GridPreset>> decodeList(const QJsonValue& value, QString* error = nullptr);
    static std::optional<std::vector<GridPreset>> fromJson(const QByteArray& data, QString* error = nullptr);
};

} // namespace vantile
