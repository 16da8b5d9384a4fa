/*
 * Reads and writes lists of named grid sizes as JSON, and compares preset names. Raw bytes and
 * already parsed values go through the same checks, because fromJson only parses and then hands
 * its array to decodeList. Decoding stops at the first bad preset, returns no list and puts the
 * reason in the caller's error string if there is one.
 */
#include "model/GridPreset.h"

#include "model/SavedSessionState.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QVariant>

#include <limits>

namespace vantile {

namespace {

// Only a number written as an integer (no fraction, no exponent) that fits.
std::optional<int> integerValue(const QJsonValue& value)
{
    // isDouble is true for fractional and whole JSON numbers alike, so the variant's type has to
    // tell them apart: 3 arrives as LongLong, 2.5 as a double.
    if (!value.isDouble())
        return std::nullopt;
    const QVariant variant = value.toVariant();
    if (variant.typeId() != QMetaType::LongLong)
        return std::nullopt;
    const qlonglong number = variant.toLongLong();
    // The range is checked on the 64-bit value, so 3000000000 is refused instead of being cut down
    // to some other int.
    if (number < std::numeric_limits<int>::min() || number > std::numeric_limits<int>::max())
        return std::nullopt;
    return int(number);
}

} // namespace

bool GridPreset::namesEqual(const std::string& a, const std::string& b)
{
    // Identical bytes settle the question without the cost of two conversions and normalizations.
    if (a == b)
        return true;
    // Composed form makes an accented letter stored as one code point equal to the same letter
    // followed by a combining accent.
    return QString::fromStdString(a).normalized(QString::NormalizationForm_C)
        == QString::fromStdString(b).normalized(QString::NormalizationForm_C);
}

QJsonArray GridPreset::encodeList(const std::vector<GridPreset>& presets)
{
    QJsonArray list;
    for (const GridPreset& preset : presets)
        list.append(QJsonObject{{"id", QString::fromStdString(uuidText(preset.id))},
                                {"name", QString::fromStdString(preset.name)},
                                {"rows", preset.rows},
                                {"columns", preset.columns}});
    return list;
}

QByteArray GridPreset::toJson(const std::vector<GridPreset>& presets)
{
    return QJsonDocument(encodeList(presets)).toJson(QJsonDocument::Compact);
}

std::optional<std::vector<GridPreset>> GridPreset::decodeList(const QJsonValue& value, QString* error)
{
    // A null error pointer is allowed; the reason is then dropped and only the empty result tells
    // of the failure.
    const auto fail = [error](const QString& why) -> std::optional<std::vector<GridPreset>> {
        if (error)
            *error = why;
        return std::nullopt;
    };
    if (!value.isArray())
        return fail(QStringLiteral("the presets are not a JSON array"));
    std::vector<GridPreset> presets;
    const QJsonArray list = value.toArray();
    for (qsizetype i = 0; i < list.size(); ++i) {
        // Messages count from one, so a fault at index 0 is reported as "preset 1".
        const QString where = QStringLiteral("preset %1: ").arg(i + 1);
        if (!list[i].isObject())
            return fail(where + QStringLiteral("not an object"));
        const QJsonObject object = list[i].toObject();
        // Presence is tested before the types, since a missing key reads as an undefined value and
        // would otherwise be reported as having the wrong type.
        for (const char* key : {"id", "name", "rows", "columns"})
            if (!object.contains(QLatin1String(key)))
                return fail(where + QStringLiteral("\"%1\" is missing").arg(QLatin1String(key)));
        const QJsonValue id = object.value("id");
        const std::optional<QUuid> uuid = id.isString() ? uuidFromText(id.toString().toStdString()) : std::nullopt;
        if (!uuid)
            return fail(where + QStringLiteral("\"id\" is not an id"));
        if (!object.value("name").isString())
            return fail(where + QStringLiteral("\"name\" is not a string"));
        const std::optional<int> rows = integerValue(object.value("rows"));
        const std::optional<int> columns = integerValue(object.value("columns"));
        if (!rows)
            return fail(where + QStringLiteral("\"rows\" is not an integer"));
        if (!columns)
            return fail(where + QStringLiteral("\"columns\" is not an integer"));
        presets.push_back({*uuid, object.value("name").toString().toStdString(), *rows, *columns});
    }
    // An empty array ends here as an empty list, which is not the same as no list. The error
    // string is left untouched on success, so callers have to judge by the returned optional.
    return presets;
}

std::optional<std::vector<GridPreset>> GridPreset::fromJson(const QByteArray& data, QString* error)
{
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(data, &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        if (error)
            *error = parseError.errorString();
        return std::nullopt;
    }
    // This check is needed because array() on a document that holds an object returns an empty
    // array, which decodeList would accept as a list of no presets.
    if (!document.isArray()) {
        if (error)
            *error = QStringLiteral("the presets are not a JSON array");
        return std::nullopt;
    }
    return decodeList(document.array(), error);
}

} // namespace vantile
