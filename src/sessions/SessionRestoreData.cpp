/*
 * Turns a SessionRestoreData record into a JSON object and back. toJson writes the members under
 * fixed keys, and fromJson reads the same keys through a Reader, so a key renamed on one side
 * alone makes saved records fail to load. The Reader remembers the first failure and skips the
 * reads after it, which lets fromJson list its fields plainly and check once at the end.
 */
#include "sessions/SessionRestoreData.h"

#include <QJsonArray>
#include <QJsonValue>

#include <cmath>
#include <limits>

namespace vantile {

namespace {

// fromStdString reads the bytes as UTF-8: bytes that are not valid UTF-8 become replacement
// characters and do not come back as they were.
QJsonArray toArray(const std::vector<std::string>& lines)
{
    QJsonArray array;
    for (const auto& line : lines)
        array.append(QString::fromStdString(line));
    return array;
}

// Names the type found so that it fits after "found " in an error message; Undefined leaves the
// switch and reads as "nothing".
const char* typeName(const QJsonValue& value)
{
    switch (value.type()) {
    case QJsonValue::Null: return "null";
    case QJsonValue::Bool: return "a boolean";
    case QJsonValue::Double: return "a number";
    case QJsonValue::String: return "a string";
    case QJsonValue::Array: return "an array";
    case QJsonValue::Object: return "an object";
    case QJsonValue::Undefined: break;
    }
    return "nothing";
}

// Reads the fields one by one; the first failure is kept and ends the record.
class Reader {
public:
    explicit Reader(const QJsonObject& object)
        : m_object(object)
    {
    }

    bool failed() const { return !m_error.empty(); }
    const std::string& error() const { return m_error; }

    void string(const char* key, std::string& out)
    {
        // After a failure fetch returns a null value, which is no string, so `out` keeps what it
        // held.
        if (const QJsonValue value = fetch(key, QJsonValue::String, "a string"); value.isString())
            out = value.toString().toStdString();
    }

    void strings(const char* key, std::vector<std::string>& out)
    {
        const QJsonValue value = fetch(key, QJsonValue::Array, "an array of strings");
        if (!value.isArray())
            return;
        const QJsonArray array = value.toArray();
        out.clear();
        out.reserve(std::size_t(array.size()));
        for (qsizetype i = 0; i < array.size(); ++i) {
            if (!array[i].isString()) {
                // For ["a", "b", null] under rawLines the message starts "rawLines"[2] and ends
                // "found null". The two strings before it stay in `out`, which fromJson then
                // discards with the record.
                fail(std::string("\"") + key + "\"[" + std::to_string(i) + "]: expected a string, found "
                     + typeName(array[i]));
                return;
            }
            out.push_back(array[i].toString().toStdString());
        }
    }

    void integer(const char* key, int& out)
    {
        const QJsonValue value = fetch(key, QJsonValue::Double, "a whole number");
        if (!value.isDouble())
            return;
        const double number = value.toDouble();
        // Checked before the cast, because converting a double outside int's range is undefined:
        // 3.0 gives 3, while 2.5 and 1e10 fail.
        if (!std::isfinite(number) || std::trunc(number) != number || number < std::numeric_limits<int>::min()
            || number > std::numeric_limits<int>::max()) {
            fail(std::string("\"") + key + "\": expected a whole number, found "
                 + QString::number(number).toStdString());
            return;
        }
        out = int(number);
    }

private:
    QJsonValue fetch(const char* key, QJsonValue::Type type, const char* expected)
    {
        if (failed())
            return {};
        const auto found = m_object.constFind(QLatin1String(key));
        // A key that is present with a JSON null passes here and fails the type check below, so
        // the two cases get different messages.
        if (found == m_object.constEnd()) {
            fail(std::string("\"") + key + "\": missing");
            return {};
        }
        QJsonValue value = found.value();
        if (value.type() != type) {
            fail(std::string("\"") + key + "\": expected " + expected + ", found " + typeName(value));
            return {};
        }
        return value;
    }

    void fail(std::string message)
    {
        if (!failed())
            m_error = std::move(message);
    }

    // A reference, not a copy: the object must outlive the reader.
    const QJsonObject& m_object;
    std::string m_error;
};

} // namespace

QJsonObject SessionRestoreData::toJson() const
{
    QJsonObject object;
    object.insert(QStringLiteral("rawLines"), toArray(rawLines));
    object.insert(QStringLiteral("rawCurrentLine"), QString::fromStdString(rawCurrentLine));
    object.insert(QStringLiteral("currentWorkingDirectory"), QString::fromStdString(currentWorkingDirectory));
    object.insert(QStringLiteral("terminalTitle"), QString::fromStdString(terminalTitle));
    object.insert(QStringLiteral("cursorStyle"), cursorStyle);
    object.insert(QStringLiteral("altRawLines"), toArray(altRawLines));
    object.insert(QStringLiteral("altRawCurrentLine"), QString::fromStdString(altRawCurrentLine));
    return object;
}

std::optional<SessionRestoreData> SessionRestoreData::fromJson(const QJsonObject& object, std::string* error)
{
    SessionRestoreData data;
    Reader reader(object);
    // The order of these reads decides which key the error names when several are bad.
    reader.strings("rawLines", data.rawLines);
    reader.string("rawCurrentLine", data.rawCurrentLine);
    reader.string("currentWorkingDirectory", data.currentWorkingDirectory);
    reader.string("terminalTitle", data.terminalTitle);
    reader.integer("cursorStyle", data.cursorStyle);
    reader.strings("altRawLines", data.altRawLines);
    reader.string("altRawCurrentLine", data.altRawCurrentLine);
    if (reader.failed()) {
        if (error)
            *error = reader.error();
        return std::nullopt;
    }
    return data;
}

} // namespace vantile
