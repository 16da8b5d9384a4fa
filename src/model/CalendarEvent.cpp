/*
 * Converts calendar events to JSON and back, and supplies the day keys and colours that go with
 * them. Days sit in a map sorted by their key text, so leaving out old days is a lower_bound on
 * the cutoff key. Encoding writes the JSON as text and lets Qt parse it, falling back to building
 * objects through CalendarEvent::toJson; both routes have to produce the same fields. Decoding
 * takes the whole value or nothing, trying event objects first and plain titles second.
 */
#include "model/CalendarEvent.h"

#include "platform/qt/Clock.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>

namespace vantile {

// These names are the stored form, and eventColorFromString matches against them. Renaming one
// would make a saved calendar that uses it fail to decode as a whole, not just lose the colour.
std::string_view toString(EventColor color)
{
    switch (color) {
    case EventColor::red: return "red";
    case EventColor::orange: return "orange";
    case EventColor::yellow: return "yellow";
    case EventColor::green: return "green";
    case EventColor::blue: return "blue";
    case EventColor::purple: return "purple";
    case EventColor::pink: return "pink";
    }
    // Reached only by a value that is none of the enumerators; displayColor falls back to green as
    // well.
    return "green";
}

// Searches by comparing with toString, so the two directions cannot drift apart. The match is
// exact: "Green" finds nothing.
std::optional<EventColor> eventColorFromString(std::string_view text)
{
    for (EventColor color : kAllEventColors)
        if (toString(color) == text)
            return color;
    return std::nullopt;
}

Color displayColor(EventColor color)
{
    switch (color) {
    case EventColor::red: return Color::rgb8(0xFF, 0x6B, 0x6B);
    case EventColor::orange: return Color::rgb8(0xFF, 0x95, 0x00);
    case EventColor::yellow: return Color::rgb8(0xF9, 0xD0, 0x34);
    case EventColor::green: return Color::rgb8(0x34, 0xC7, 0x59);
    case EventColor::blue: return Color::rgb8(0x57, 0xB3, 0xE3);
    case EventColor::purple: return Color::rgb8(0x9B, 0x59, 0xB6);
    case EventColor::pink: return Color::rgb8(0xFF, 0x6B, 0x9D);
    }
    return Color::rgb8(0x34, 0xC7, 0x59);
}

QJsonObject CalendarEvent::toJson() const
{
    return {{"id", id.toString(QUuid::WithoutBraces).toUpper()},
            {"title", QString::fromStdString(title)},
            {"color", QString::fromLatin1(toString(color).data(), qsizetype(toString(color).size()))}};
}

std::optional<CalendarEvent> CalendarEvent::fromJson(const QJsonValue& value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject o = value.toObject();
    const QJsonValue id = o.value("id");
    const QJsonValue title = o.value("title");
    const QJsonValue color = o.value("color");
    if (!id.isString() || !title.isString() || !color.isString())
        return std::nullopt;
    // Text that is no UUID gives a null QUuid, which the check below turns into a refusal.
    const QUuid uuid(id.toString());
    const std::optional<EventColor> known = eventColorFromString(color.toString().toStdString());
    if (uuid.isNull() || !known)
        return std::nullopt;
    return CalendarEvent{uuid, title.toString().toStdString(), *known};
}

QDate calendarLocalDateNow()
{
    const auto now = Clock::shared().wallNow();
    const qint64 ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count();
    // The day is taken in local time, so near midnight it can differ from the UTC date.
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::LocalTime).date();
}

std::string calendarDateKey(const QDate& date)
{
    return date.toString(QStringLiteral("yyyy-MM-dd")).toStdString();
}

std::string calendarCutoffKey(const QDate& today)
{
    // addYears moves to the last valid day when the earlier year lacks the date: 2024-02-29 gives
    // 2023-02-28, and that day is then the first one kept.
    const QDate yearBack = today.addYears(-1);
    // The earliest day there is, when no year-back day can be formed.
    return yearBack.isValid() ? calendarDateKey(yearBack) : std::string("0001-01-01");
}

CalendarEvents calendarEventsFrom(const CalendarEvents& events, const std::string& cutoffKey)
{
    return CalendarEvents(events.lower_bound(cutoffKey), events.end());
}

namespace {

void appendJsonString(std::string& out, std::string_view text)
{
    static constexpr char kHex[] = "0123456789abcdef";
    out += '"';
    for (const char c : text) {
        // Without the unsigned cast, bytes from 0x80 up could be negative where char is signed and
        // would be escaped as control characters. As it is, UTF-8 sequences are copied through
        // unchanged.
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (byte < 0x20) {
            out += "\\u00";
            out += kHex[byte >> 4];
            out += kHex[byte & 15];
        } else {
            out += c;
        }
    }
    out += '"';
}

void appendUuid(std::string& out, const QUuid& id)
{
    // Capitals, to agree with the upper-cased id that toJson writes on the slow route.
    static constexpr char kHex[] = "0123456789ABCDEF";
    const QByteArray raw = id.toRfc4122();
    out += '"';
    for (int i = 0; i < raw.size(); ++i) {
        // Dashes before bytes 4, 6, 8 and 10 of the 16 give the usual groups of 8, 4, 4, 4 and 12
        // digits.
        if (i == 4 || i == 6 || i == 8 || i == 10)
            out += '-';
        out += kHex[static_cast<unsigned char>(raw[i]) >> 4];
        out += kHex[static_cast<unsigned char>(raw[i]) & 15];
    }
    out += '"';
}

// QString::fromStdString replaces invalid UTF-8 instead of failing, so this route still gives a
// result for titles that the parser in encodeDays refuses.
QJsonObject encodeDaysSlowly(CalendarEvents::const_iterator from, CalendarEvents::const_iterator to)
{
    QJsonObject result;
    for (auto it = from; it != to; ++it) {
        QJsonArray array;
        for (const CalendarEvent& event : it->second)
            array.append(event.toJson());
        result.insert(QString::fromStdString(it->first), array);
    }
    return result;
}

// Building a QJsonObject event by event costs about a microsecond an event
// in Qt's containers; a year of events written as text and read back in one
// go costs a quarter of that. Text that is not UTF-8 (which the reader
// refuses) takes the slow road.
QJsonObject encodeDays(CalendarEvents::const_iterator from, CalendarEvents::const_iterator to)
{
    std::string text = "{";
    for (auto it = from; it != to; ++it) {
        // Anything beyond the opening brace means a day has already been written, so a comma is
        // due.
        if (text.size() > 1)
            text += ',';
        appendJsonString(text, it->first);
        text += ":[";
        for (std::size_t i = 0; i < it->second.size(); ++i) {
            const CalendarEvent& event = it->second[i];
            text += i == 0 ? "{\"color\":\"" : ",{\"color\":\"";
            // The colour name goes in without escaping, which holds as long as toString returns
            // plain letters.
            text += toString(event.color);
            text += "\",\"id\":";
            appendUuid(text, event.id);
            text += ",\"title\":";
            appendJsonString(text, event.title);
            text += '}';
        }
        text += ']';
    }
    text += '}';
    QJsonParseError error;
    // fromRawData does not copy the bytes, so the text has to stay alive and unchanged until the
    // parse is done.
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromRawData(text.data(), qsizetype(text.size())),
                                                           &error);
    if (error.error == QJsonParseError::NoError && document.isObject())
        return document.object();
    return encodeDaysSlowly(from, to);
}

} // namespace

QJsonObject encodeCalendarEvents(const CalendarEvents& events)
{
    return encodeDays(events.begin(), events.end());
}

QJsonObject encodeCalendarEvents(const CalendarEvents& events, const std::string& cutoffKey)
{
    return encodeDays(events.lower_bound(cutoffKey), events.end());
}

std::optional<CalendarEvents> decodeCalendarEvents(const QJsonValue& value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject object = value.toObject();
    // One walk serves both stored forms; element turns an array item into an event or into
    // nothing. A single refused item rejects the whole value, so a caller never gets part of a
    // calendar.
    auto decode = [&object](auto&& element) -> std::optional<CalendarEvents> {
        CalendarEvents result;
        for (auto it = object.begin(); it != object.end(); ++it) {
            if (!it->isArray())
                return std::nullopt;
            // The index operator creates the day even if its array is empty, so empty days survive
            // decoding.
            std::vector<CalendarEvent>& day = result[it.key().toStdString()];
            for (const QJsonValue& item : it->toArray()) {
                std::optional<CalendarEvent> event = element(item);
                if (!event)
                    return std::nullopt;
                day.push_back(std::move(*event));
            }
        }
        return result;
    };
    // Items must be objects in this form and strings in the older one, so a calendar that mixes
    // the two fits neither.
    if (std::optional<CalendarEvents> current = decode(&CalendarEvent::fromJson))
        return current;
    return decode([](const QJsonValue& item) -> std::optional<CalendarEvent> {
        if (!item.isString())
            return std::nullopt;
        // The ids are random, so decoding the same old value twice gives events that do not
        // compare equal.
        return CalendarEvent{QUuid::createUuid(), item.toString().toStdString(), EventColor::green};
    });
}

} // namespace vantile
