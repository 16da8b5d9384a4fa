// The settings backup: every setting and the widget data as one readable
// JSON file, and its restore through the stores' own setters.
#include "model/SettingsBackup.h"
#include "model/AppearanceStore.h"
#include "model/LayoutStore.h"
#include "model/PresetStore.h"
#include "model/ShortcutStore.h"
#include "model/StoredValueCaps.h"
#include "model/SidebarStore.h"
#include "model/TerminalSettingsStore.h"
#include "model/WidgetDataStore.h"

#include "platform/qt/AtomicFile.h"
#include "platform/qt/FilePanelPresenter.h"
#include "platform/qt/RegularFile.h"
#include "sessions/PTYSessionManager.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

#include <algorithm>
#include <cmath>
#include <set>
#include <type_traits>
#include <variant>

namespace vantile {

namespace {

// Seconds between 1970-01-01 and 2001-01-01, the epoch of the file's dates.
constexpr double kReferenceDateOffset = double(kReferenceDateUnixSeconds);
// Past this a date leaves what QDateTime holds comfortably.
constexpr double kMaxReferenceSeconds = 1e11;
// The largest magnitude a double holds as an exact integer.
constexpr double kMaxExactInteger = 9007199254740992.0;

// Bounds for terminal sizes taken from a file. The lower floors, 20 by 5, apply to the per-layout
// maps; the higher ones, 40 by 10, to the single columns and rows values. Both share the ceiling
// of 999, which fits the 16-bit sizes the store takes.
constexpr int kMinDictionaryCols = 20;
constexpr int kMinDictionaryRows = 5;
constexpr int kMinLegacyCols = 40;
constexpr int kMinLegacyRows = 10;
constexpr int kMaxSide = 999;

// Curly quotes set key names and values from the file apart from the words of an error message.
QString quoted(const QString& name)
{
    return QStringLiteral("\u201C") + name + QStringLiteral("\u201D");
}

// The inverse of Reader's date conversion, to the millisecond. 2001-01-01 00:00:01.500 UTC gives
// 1.5, and a date before 2001 gives a negative number. Both directions must use the same offset,
// or a date would shift with each export and import.
double referenceSeconds(const QDateTime& date)
{
    return double(date.toMSecsSinceEpoch()) / 1000.0 - kReferenceDateOffset;
}

// JSON numbers are doubles here, which hold whole numbers exactly up to 2^53. Reader::integral
// refuses anything beyond that on the way back.
QJsonObject sizesJson(const std::map<std::string, std::int64_t>& sizes)
{
    QJsonObject object;
    for (const auto& [layout, value] : sizes)
        object.insert(QString::fromStdString(layout), double(value));
    return object;
}

// Reads the members of the backup's object one by one, remembering the first
// failure as the text the user sees.
class Reader {
public:
    explicit Reader(QJsonObject object)
        : m_object(std::move(object))
    {
    }

    // The error text doubles as the failure flag, so fail() must be given words: an empty text
    // would count as no failure.
    bool failed() const { return !m_error.isEmpty(); }
    const QString& error() const { return m_error; }
    void fail(const QString& text)
    {
        // Later failures are ignored, so reading can go on after a fault and the message still
        // names the first one.
        if (m_error.isEmpty())
            m_error = text;
    }

    // The value, or undefined and a failure when a required key is missing.
    // An optional key holding null reads as absent.
    QJsonValue member(const char* name, bool required)
    {
        // QJsonObject gives undefined for a key it lacks. A required key holding null is not
        // caught here: the null is returned and the caller's type check refuses it, so the user
        // reads of a wrong type, not a missing key.
        QJsonValue value = m_object.value(QString::fromLatin1(name));
        if (value.isUndefined() || (!required && value.isNull())) {
            if (required)
                fail(QStringLiteral("The key %1 is missing.").arg(quoted(QString::fromLatin1(name))));
            return QJsonValue::Undefined;
        }
        return value;
    }
    void wrongType(const char* name, const char* type)
    {
        fail(QStringLiteral("The value of %1 is not %2.").arg(quoted(QString::fromLatin1(name)), QLatin1String(type)));
    }

    // A plain setting's field: its JSON form checked against the field's
    // type. A missing key fails only when it is required.
    template <typename Field> void field(const char* name, bool required, Field& out)
    {
        // When the key is absent, `out` is left alone and the record keeps the default it was made
        // with.
        const QJsonValue value = member(name, required);
        if (!value.isUndefined())
            take(name, value, out);
    }
    void optionalInteger(const char* name, std::optional<std::int64_t>& out)
    {
        // An absent or null value leaves `out` empty, which applySettingsImport takes as leave
        // this size alone.
        const QJsonValue value = member(name, false);
        if (value.isUndefined())
            return;
        if (const auto integer = integral(value))
            out = *integer;
        else
            wrongType(name, "a whole number");
    }
    void optionalSizes(const char* name, std::optional<std::map<std::string, std::int64_t>>& out)
    {
        const QJsonValue value = member(name, false);
        if (value.isUndefined())
            return;
        if (!value.isObject())
            return wrongType(name, "an object of whole numbers");
        // Filled on the side and moved into `out` only after the last entry passed, so one bad
        // number leaves the map absent instead of half read.
        std::map<std::string, std::int64_t> sizes;
        const QJsonObject object = value.toObject();
        for (auto it = object.begin(); it != object.end(); ++it) {
            const auto integer = integral(it.value());
            if (!integer)
                return fail(QStringLiteral("The value of %1 in %2 is not a whole number.")
                                .arg(quoted(it.key()), quoted(QString::fromLatin1(name))));
            sizes[it.key().toStdString()] = *integer;
        }
        out = std::move(sizes);
    }
    static std::optional<std::int64_t> integral(const QJsonValue& value)
    {
        // Accepts whole numbers whose size a double can hold exactly: 80 passes, while 80.5 and
        // 1e300 do not. The bound also keeps the cast to 64 bits in range, and must be tested
        // before that cast.
        if (!value.isDouble())
            return std::nullopt;
        const double number = value.toDouble();
        if (std::trunc(number) != number || std::fabs(number) > kMaxExactInteger)
            return std::nullopt;
        return std::int64_t(number);
    }

private:
    // Picks the JSON type from the field's C++ type at compile time. Whatever is neither bool nor
    // a number type falls into the last branch and is read as a string, so a field of a new type
    // needs its own branch or overload.
    template <typename Field> void take(const char* name, const QJsonValue& value, Field& out)
    {
        if constexpr (std::is_same_v<Field, bool>) {
            if (value.isBool())
                return void(out = value.toBool());
            wrongType(name, "true or false");
        } else if constexpr (std::is_same_v<Field, double> || std::is_same_v<Field, std::optional<double>>) {
            if (value.isDouble())
                return void(out = value.toDouble());
            wrongType(name, "a number");
        } else {
            if (value.isString())
                return void(out = value.toString().toStdString());
            wrongType(name, "a string");
        }
    }
    // Chosen over the template above because a plain function wins an equal match. Without it a
    // date would reach the string branch.
    void take(const char* name, const QJsonValue& value, std::optional<QDateTime>& out)
    {
        if (!value.isDouble())
            return wrongType(name, "a number");
        const double seconds = value.toDouble();
        // Tested before the conversion to milliseconds, so the rounded product stays well inside
        // 64 bits.
        if (std::fabs(seconds) > kMaxReferenceSeconds)
            return fail(QStringLiteral("The date in %1 is out of range.").arg(quoted(QString::fromLatin1(name))));
        // A stored 1.5 becomes one and a half seconds past the start of 2001 in UTC. Rounding
        // instead of truncating keeps a millisecond that the double holds as slightly less than
        // itself.
        out = QDateTime::fromMSecsSinceEpoch(qint64(std::llround((seconds + kReferenceDateOffset) * 1000.0)), Qt::UTC);
    }

    QJsonObject m_object;
    QString m_error;
};

// Clamps at 64 bits before narrowing. With a minimum of 20, a 5 becomes 20 and 70000 becomes 999;
// cast directly, 70000 would wrap to 4464. Layout names are carried over unchecked.
TerminalSizeStore::TerminalSizes clampedSizes(const std::map<std::string, std::int64_t>& sizes, int minimum)
{
    TerminalSizeStore::TerminalSizes result;
    for (const auto& [layout, value] : sizes)
        result[layout] = std::uint16_t(std::clamp<std::int64_t>(value, minimum, kMaxSide));
    return result;
}

// Spreads one size over all known layouts. The map comes in by value, so the caller's own is
// untouched, and entries under names outside kAllLayoutTypes survive. With a minimum of 40, a
// value of 30 gives each known layout 40.
TerminalSizeStore::TerminalSizes everyLayout(TerminalSizeStore::TerminalSizes sizes, std::int64_t value, int minimum)
{
    const auto clamped = std::uint16_t(std::clamp<std::int64_t>(value, minimum, kMaxSide));
    for (LayoutType layout : kAllLayoutTypes)
        sizes[std::string(toString(layout))] = clamped;
    return sizes;
}

using Export = SettingsBackup::SettingsExport;

// A plain setting of the table and the record's field that carries it.
struct PlainField {
    // A reference, so the setting must live as long as the table, which is static.
    const SettingKey& setting;
    // The alternative held here decides the JSON form: fileValue, takeStoreValue and Reader::take
    // each branch on the field's type. Adding a type means teaching all three.
    std::variant<bool Export::*, double Export::*, std::string Export::*, std::optional<double> Export::*,
                 std::optional<std::string> Export::*, std::optional<QDateTime> Export::*>
        field;
};

// Read in this order, so a file's first fault is the one named.
const std::array<PlainField, 23>& plainFields()
{
    namespace T = SettingsTable;
    // One row carries a setting through toJson, fromJson and makeSettingsExport. It does not bring
    // it back into a store: applySettingsImport needs its own line for that. The size in the type
    // must follow the number of rows.
    static const std::array<PlainField, 23> fields = {{
        {T::accentPreset, &Export::accentPreset},
        {T::noteContent, &Export::noteContent},
        {T::isPreviewing, &Export::isPreviewing},
        {T::noteLastEdited, &Export::noteLastEdited},
        {T::showLeftSidebar, &Export::showLeftSidebar},
        {T::showRightSidebar, &Export::showRightSidebar},
        {T::isLayoutsCollapsed, &Export::isLayoutsCollapsed},
        {T::isQuickActionsCollapsed, &Export::isQuickActionsCollapsed},
        {T::terminalFontSize, &Export::terminalFontSize},
        {T::terminalFontName, &Export::terminalFontName},
        {T::terminalTextColorHex, &Export::terminalTextColorHex},
        {T::terminalBgColorHex, &Export::terminalBgColorHex},
        {T::cpuColorHex, &Export::cpuColorHex},
        {T::ramColorHex, &Export::ramColorHex},
        {T::diskColorHex, &Export::diskColorHex},
        {T::terminalOpacity, &Export::terminalOpacity},
        {T::ringColorPreset, &Export::ringColorPreset},
        {T::ringOpacity, &Export::ringOpacity},
        {T::defaultShell, &Export::defaultShell},
        {T::showSystemStats, &Export::showSystemStats},
        {T::showShortcuts, &Export::showShortcuts},
        {T::showCalendar, &Export::showCalendar},
        {T::showNotes, &Export::showNotes},
    }};
    return fields;
}

// A field's value as the file holds it; undefined when an optional one has
// none.
QJsonValue fileValue(const Export& s, const PlainField& plain)
{
    // Visiting yields the member pointer, which is then applied to the record. An empty optional
    // turns into undefined, and toJson leaves such a key out instead of writing null.
    return std::visit(
        [&s](auto member) -> QJsonValue {
            const auto& value = s.*member;
            using Value = std::decay_t<decltype(value)>;
            if constexpr (std::is_same_v<Value, std::optional<QDateTime>>)
                return value ? QJsonValue(referenceSeconds(*value)) : QJsonValue(QJsonValue::Undefined);
            else if constexpr (std::is_same_v<Value, std::optional<std::string>>)
                return value ? QJsonValue(QString::fromStdString(*value)) : QJsonValue(QJsonValue::Undefined);
            else if constexpr (std::is_same_v<Value, std::optional<double>>)
                return value ? QJsonValue(*value) : QJsonValue(QJsonValue::Undefined);
            else if constexpr (std::is_same_v<Value, std::string>)
                return QString::fromStdString(value);
            else
                return QJsonValue(value);
        },
        plain.field);
}

// A field from the store's own value of the setting (SettingsTable::read).
void takeStoreValue(Export& s, const PlainField& plain, const QJsonValue& stored)
{
    std::visit(
        [&](auto member) {
            auto& value = s.*member;
            using Value = std::decay_t<decltype(value)>;
            // A setting without a stored value keeps the record's default.
            if (stored.isUndefined())
                return;
            // The store's date counts seconds from 1970, unlike the file's, so no offset is
            // applied here. Mixing up the two would move the date by 31 years.
            if constexpr (std::is_same_v<Value, std::optional<QDateTime>>)
                value = QDateTime::fromMSecsSinceEpoch(qint64(std::llround(stored.toDouble() * 1000.0)), Qt::UTC);
            else if constexpr (std::is_same_v<Value, std::string> || std::is_same_v<Value, std::optional<std::string>>)
                value = stored.toString().toStdString();
            else if constexpr (std::is_same_v<Value, bool>)
                value = stored.toBool();
            else
                value = stored.toDouble();
        },
        plain.field);
}

const char* fileName(const SettingKey& setting)
{
    // Export and import both take a setting's key from here, so the two sides cannot drift apart.
    // Changing a property name changes the file format with it.
    return setting.propertyName();
}

} // namespace

// The record

QByteArray SettingsBackup::SettingsExport::toJson() const
{
    QJsonObject object;
    const auto str = [](const std::string& value) { return QString::fromStdString(value); };
    // The version belongs to the file, not to a store, so it stands outside the table of plain
    // settings.
    object.insert("version", str(version));
    for (const PlainField& plain : plainFields())
        if (const QJsonValue value = fileValue(*this, plain); !value.isUndefined())
            object.insert(fileName(plain.setting), value);
    // Absent sizes get no key. On import that matters: a missing map lets the single value below
    // take its place.
    if (layoutTerminalCols)
        object.insert(fileName(SettingsTable::layoutTerminalCols), sizesJson(*layoutTerminalCols));
    if (layoutTerminalRows)
        object.insert(fileName(SettingsTable::layoutTerminalRows), sizesJson(*layoutTerminalRows));
    if (terminalCols)
        object.insert(fileName(SettingsTable::terminalCols), double(*terminalCols));
    if (terminalRows)
        object.insert(fileName(SettingsTable::terminalRows), double(*terminalRows));
    // Widgets are stored by name, the same names widgetTypeFromString reads back, so the file does
    // not depend on the enum's numbering.
    QJsonArray order;
    for (WidgetType type : widgetOrder)
        order.append(QString::fromLatin1(toString(type).data(), qsizetype(toString(type).size())));
    object.insert(fileName(SettingsTable::widgetOrder), order);
    object.insert(fileName(SettingsTable::shortcutConfig), shortcutConfig.toJson());
    object.insert(fileName(SettingsTable::savedPresets), GridPreset::encodeList(savedPresets));
    object.insert(fileName(SettingsTable::calendarEvents), encodeCalendarEvents(calendarEvents));
    // Absent and empty differ: without the key an import leaves the present folders alone, while
    // an empty array replaces them with none.
    if (quickActionFolders) {
        QJsonArray folders;
        for (const QuickActionFolder& folder : *quickActionFolders)
            folders.append(folder.toJson());
        object.insert(fileName(SettingsTable::quickActionFolders), folders);
    }
    // Qt's objects keep their keys sorted, so the file's keys are sorted too.
    return QJsonDocument(object).toJson(QJsonDocument::Indented);
}

std::optional<SettingsBackup::SettingsExport> SettingsBackup::SettingsExport::fromJson(const QByteArray& data,
                                                                                       QString* error)
{
    const auto failWith = [error](const QString& text) -> std::optional<SettingsExport> {
        if (error)
            *error = text;
        return std::nullopt;
    };
    QJsonParseError parseError{};
    const QJsonDocument document = QJsonDocument::fromJson(data, &parseError);
    if (parseError.error != QJsonParseError::NoError)
        return failWith(QStringLiteral("The data is not valid JSON: %1 at offset %2.")
                            .arg(parseError.errorString())
                            .arg(parseError.offset));
    if (!document.isObject())
        return failWith(QStringLiteral("The data is not a JSON object."));

    // Every member is read even after a failure, because Reader keeps only the first error. The
    // record may be half filled or over a limit in between; the single check at the end decides
    // whether it is handed out.
    SettingsExport s;
    Reader r(document.object());
    // Must be present and a string. Its value is not compared with anything here.
    r.field("version", true, s.version);
    // The table's own flag says whether a key may be missing, so a setting's row in SettingsTable
    // decides how strict the import is.
    for (const PlainField& plain : plainFields())
        std::visit(
            [&](auto member) {
                r.field(fileName(plain.setting), plain.setting.backup == InBackup::required, s.*member);
            },
            plain.field);
    // These limits count UTF-8 bytes, not characters. A value over its limit refuses the whole
    // file instead of being cut, so a restore does not quietly lose part of a note or change a
    // path.
    if (s.noteContent.size() > WidgetDataStore::kMaxNoteBytes)
        r.fail(QStringLiteral("The note in it is larger than %1.").arg(WidgetDataStore::maxNoteSizeText()));
    if (s.terminalFontName.size() > StoredValueCaps::kMaxTextBytes)
        r.fail(QStringLiteral("The terminal font name in it is longer than %1.")
                   .arg(StoredValueCaps::sizeText(StoredValueCaps::kMaxTextBytes)));
    if (s.defaultShell.size() > StoredValueCaps::kMaxPathBytes)
        r.fail(QStringLiteral("The default shell's path in it is longer than %1.")
                   .arg(StoredValueCaps::sizeText(StoredValueCaps::kMaxPathBytes)));
    r.optionalSizes(fileName(SettingsTable::layoutTerminalCols), s.layoutTerminalCols);
    r.optionalSizes(fileName(SettingsTable::layoutTerminalRows), s.layoutTerminalRows);
    r.optionalInteger(fileName(SettingsTable::terminalCols), s.terminalCols);
    r.optionalInteger(fileName(SettingsTable::terminalRows), s.terminalRows);

    // The list is checked for names only: a widget listed twice or left out passes here and is
    // settled by the setter on import.
    const char* orderName = fileName(SettingsTable::widgetOrder);
    const QJsonValue order = r.member(orderName, true);
    if (!order.isUndefined()) {
        if (!order.isArray())
            r.wrongType(orderName, "an array of widget names");
        // For a value that is not an array, toArray() is empty, so after the type failure above
        // the loop does nothing.
        for (const QJsonValue name : order.toArray()) {
            const std::optional<WidgetType> type = name.isString() ? widgetTypeFromString(name.toString().toStdString())
                                                                   : std::nullopt;
            if (!type) {
                r.fail(QStringLiteral("%1 in %2 names no widget.")
                           .arg(name.isString() ? quoted(name.toString()) : QStringLiteral("A value"),
                                quoted(QString::fromLatin1(orderName))));
                // One unknown name already fails the file, so the rest need no look.
                break;
            }
            s.widgetOrder.push_back(*type);
        }
    }

    const char* shortcutsName = fileName(SettingsTable::shortcutConfig);
    const QJsonValue shortcuts = r.member(shortcutsName, true);
    if (!shortcuts.isUndefined()) {
        // Two kinds of refusal are told apart. A set that does not decode is reported as
        // malformed, with the reason added; one that decodes but cannot be imported is reported
        // with the reason alone.
        QString why;
        if (std::optional<ShortcutConfig> config = ShortcutConfig::importable(shortcuts, &why))
            s.shortcutConfig = std::move(*config);
        else if (ShortcutConfig::fromJson(shortcuts))
            r.fail(why); // decodes, but holds a binding the program does not take
        else
            r.fail(QStringLiteral("The value of %1 is not a valid shortcut set: %2")
                       .arg(quoted(QString::fromLatin1(shortcutsName)), why));
    }

    const char* presetsName = fileName(SettingsTable::savedPresets);
    const QJsonValue presets = r.member(presetsName, true);
    if (!presets.isUndefined()) {
        QString why;
        if (std::optional<std::vector<GridPreset>> list = GridPreset::decodeList(presets, &why)) {
            if (const QString over = StoredValueCaps::presetsOverCap(*list); !over.isEmpty())
                r.fail(over);
            // The list is moved in even when it was over the cap just above. That does no harm,
            // because the recorded failure keeps the record from being returned.
            s.savedPresets = std::move(*list);
        } else
            r.fail(QStringLiteral("The value of %1 is not a valid list of presets: %2")
                       .arg(quoted(QString::fromLatin1(presetsName)), why));
    }

    const char* eventsName = fileName(SettingsTable::calendarEvents);
    const QJsonValue events = r.member(eventsName, true);
    if (!events.isUndefined()) {
        // The type is looked at first, so anything but an object counts as undecodable without
        // asking decodeCalendarEvents.
        std::optional<CalendarEvents> decoded = events.isObject() ? decodeCalendarEvents(events)
                                                                  : std::optional<CalendarEvents>();
        if (decoded) {
            if (const QString over = StoredValueCaps::calendarEventsOverCap(*decoded); !over.isEmpty())
                r.fail(over);
            s.calendarEvents = std::move(*decoded);
        } else
            r.wrongType(eventsName, "a valid set of calendar events");
    }

    const char* foldersName = fileName(SettingsTable::quickActionFolders);
    const QJsonValue folders = r.member(foldersName, false);
    if (!folders.isUndefined()) {
        std::vector<QuickActionFolder> list;
        // A value that is no array starts out as false and gives the loop nothing to visit. One
        // folder that does not decode rejects the whole list, and the loop stops before that
        // folder is dereferenced.
        bool decodes = folders.isArray();
        for (const QJsonValue value : folders.toArray()) {
            std::optional<QuickActionFolder> folder = QuickActionFolder::fromJson(value);
            decodes = decodes && folder;
            if (!decodes)
                break;
            list.push_back(std::move(*folder));
        }
        if (decodes) {
            if (const QString over = StoredValueCaps::foldersOverCap(list); !over.isEmpty())
                r.fail(over);
            s.quickActionFolders = std::move(list);
        } else
            r.wrongType(foldersName, "a valid list of folders");
    }

    // The one place where the failures collected by Reader turn into a refusal.
    if (r.failed())
        return failWith(r.error());
    return s;
}

// Export and import

SettingsBackup::SettingsBackup(DefaultsStore& defaults, PTYSessionManager& sessionManager, Stores stores)
    : m_defaults(defaults)
    , m_sessionManager(sessionManager)
    , m_stores(stores)
{
}

SettingsTable::Stores SettingsBackup::settingStores() const
{
    // The stores SettingsTable::read needs for the plain settings. Layout sizes, shortcuts and
    // presets are not among them and are fetched from their own stores.
    return {m_stores.appearance, m_stores.widgetData, m_stores.sidebars, m_stores.terminalSettings};
}

SettingsBackup::SettingsExport SettingsBackup::makeSettingsExport() const
{
    SettingsExport s;
    const SettingsTable::Stores stores = settingStores();
    // Covers each row of the table; what follows gathers by hand the values whose types the table
    // cannot carry.
    for (const PlainField& plain : plainFields())
        takeStoreValue(s, plain, SettingsTable::read(plain.setting, stores));
    // Copies the store's 16-bit sizes into the record's 64-bit map. The record is wider so that an
    // odd number in a file survives decoding and is clamped on import instead of wrapping.
    const auto widened = [](const TerminalSizeStore::TerminalSizes& sizes) {
        std::map<std::string, std::int64_t> result(sizes.begin(), sizes.end());
        return result;
    };
    const TerminalSizeStore& sizes = m_stores.layouts.terminalSizes();
    // An empty map is left out instead of written as an empty object. An empty object would count
    // as present on import and keep the single columns value from being used.
    if (!sizes.layoutTerminalCols().empty())
        s.layoutTerminalCols = widened(sizes.layoutTerminalCols());
    if (!sizes.layoutTerminalRows().empty())
        s.layoutTerminalRows = widened(sizes.layoutTerminalRows());
    // The current size goes along beside the maps. On import it counts only for a direction whose
    // map is absent.
    s.terminalCols = sizes.currentTerminalCols();
    s.terminalRows = sizes.currentTerminalRows();
    s.widgetOrder = m_stores.widgetData.widgetOrder();
    s.shortcutConfig = m_stores.shortcuts.shortcutConfig();
    s.savedPresets = m_stores.presets.savedPresets();
    s.calendarEvents = m_stores.widgetData.calendarEvents();
    return s;
}

SettingsBackup::SettingsExportResult SettingsBackup::exportSettingsData()
{
    // Gathered before the panel opens, so the file holds the settings as they were at that moment.
    const SettingsExport settings = makeSettingsExport();
    const std::optional<QString> path = FilePanelPresenter::current().saveJSON(
        QStringLiteral("Export Settings"), QStringLiteral("Choose where to save your terminal settings and data."),
        QStringLiteral("vantile-settings.json"));
    // A cancelled panel is not an error: nothing is written and the default result carries no
    // message.
    if (!path || path->isEmpty())
        return {};
    // The note and the calendar are private: the file is the user's alone.
    const QString error = writeFileAtomically(*path, settings.toJson(), 0600, WritePath::userChoice);
    // An empty text from the writer means the file was written.
    if (!error.isEmpty())
        return {false, "Could not write the settings file.\n\n" + error.toStdString()};
    return {true, std::nullopt};
}

SettingsBackup::SettingsImportResult SettingsBackup::importSettingsData()
{
    const std::optional<QString> path = FilePanelPresenter::current().openJSON(
        QStringLiteral("Import Settings"), QStringLiteral("Choose a settings JSON file to restore."));
    if (!path || path->isEmpty())
        return {};
    FileReadError readError;
    // The size limit is applied by the read itself, so the limit is known to hold before parsing
    // starts.
    const std::optional<QByteArray> data = readRegularFile(*path, kMaxSettingsFileBytes, &readError);
    // Only an oversized file gets its own wording; for other failures the reader's text is shown.
    if (!data)
        return {false,
                "Could not read the selected file.\n"
                    + (readError.kind == FileReadError::Kind::tooLarge
                           ? std::string("The file is too large to be a settings backup.")
                           : readError.text.toStdString())};
    QString error;
    // The whole file is decoded and checked before the first setter runs, so a file that is
    // refused changes no setting.
    const std::optional<SettingsExport> settings = SettingsExport::fromJson(*data, &error);
    if (!settings)
        return {false, "The selected file is not a valid settings backup.\n" + error.toStdString()};
    applySettingsImport(*settings);
    return {true, std::nullopt};
}

void SettingsBackup::applySettingsImport(const SettingsExport& s)
{
    // A theme name the program does not know falls back to green instead of failing the import.
    m_stores.appearance.setAccentPreset(themePresetFromString(s.accentPreset).value_or(ThemePreset::green));
    m_stores.widgetData.setNoteContent(s.noteContent);
    m_stores.widgetData.setIsPreviewing(s.isPreviewing);
    // Set after the note's text, so the date from the file is the last one written.
    if (s.noteLastEdited)
        m_stores.widgetData.setNoteLastEdited(*s.noteLastEdited);
    m_stores.sidebars.setShowLeftSidebar(s.showLeftSidebar);
    m_stores.sidebars.setShowRightSidebar(s.showRightSidebar);
    m_stores.sidebars.setIsLayoutsCollapsed(s.isLayoutsCollapsed);
    m_stores.sidebars.setIsQuickActionsCollapsed(s.isQuickActionsCollapsed);

    // A file may hold any number; every session would take it.
    const double fontSize = TerminalSettingsStore::usableFontSize(s.terminalFontSize);
    // The usable size is computed once and goes both to the store here and to the session manager
    // below, so the two agree.
    m_stores.terminalSettings.setTerminalFontSize(fontSize);
    m_stores.terminalSettings.setTerminalFontName(s.terminalFontName);
    m_stores.terminalSettings.setTerminalTextColorHex(s.terminalTextColorHex);
    m_stores.terminalSettings.setTerminalBgColorHex(s.terminalBgColorHex);
    m_stores.appearance.setCpuColorHex(s.cpuColorHex);
    m_stores.appearance.setRamColorHex(s.ramColorHex);
    m_stores.appearance.setDiskColorHex(s.diskColorHex);
    m_stores.appearance.setRingOpacity(s.ringOpacity);
    // A preset name that is not known is treated like an absent one.
    const std::optional<RingColorPreset> preset = s.ringColorPreset ? ringColorPresetFromString(*s.ringColorPreset)
                                                                    : std::nullopt;
    if (preset) {
        m_stores.appearance.applyRingColorPreset(*preset);
    } else {
        // With no preset to apply, the preset is cleared first and the file's three colours are
        // written again after it, so they are the last values set. Keep that order.
        m_stores.appearance.setRingColorPreset(std::nullopt);
        m_stores.appearance.setCpuColorHex(s.cpuColorHex);
        m_stores.appearance.setRamColorHex(s.ramColorHex);
        m_stores.appearance.setDiskColorHex(s.diskColorHex);
    }
    // A file without an opacity gets the table's default, not the value now in use.
    m_stores.terminalSettings.setTerminalOpacity(s.terminalOpacity.value_or(SettingsTable::terminalOpacity.number));

    const std::string shell = TerminalSettingsStore::validateShellPath(s.defaultShell, QStringLiteral("/etc/shells"),
                                                                       m_stores.terminalSettings.systemDefaultShell());
    // The store and the session manager both get the result of validateShellPath, not the path as
    // it stands in the file.
    m_stores.terminalSettings.setDefaultShell(shell);
    PTYSessionManager& manager = m_sessionManager;
    manager.setDefaultShell(shell);
    manager.setDefaultTextColorHex(s.terminalTextColorHex);
    manager.setDefaultFontName(s.terminalFontName);
    manager.setDefaultFontSize(fontSize);

    TerminalSizeStore& sizes = m_stores.layouts.terminalSizes();
    // The map wins over the single value, and the floors differ: a 30 in the map stays 30, while a
    // lone terminalCols of 30 becomes 40 for each known layout. With neither in the file, the
    // columns stay as they are.
    if (s.layoutTerminalCols)
        sizes.setLayoutTerminalCols(clampedSizes(*s.layoutTerminalCols, kMinDictionaryCols));
    else if (s.terminalCols)
        sizes.setLayoutTerminalCols(everyLayout(sizes.layoutTerminalCols(), *s.terminalCols, kMinLegacyCols));
    // Decided apart from the columns, so a file may give a map for one direction and a single
    // value for the other.
    if (s.layoutTerminalRows)
        sizes.setLayoutTerminalRows(clampedSizes(*s.layoutTerminalRows, kMinDictionaryRows));
    else if (s.terminalRows)
        sizes.setLayoutTerminalRows(everyLayout(sizes.layoutTerminalRows(), *s.terminalRows, kMinLegacyRows));
    // Called once, after both directions are set, so sessions are not sent new columns with old
    // rows.
    sizes.pushTerminalDimensionsToSessions();

    m_stores.widgetData.setShowSystemStats(s.showSystemStats);
    m_stores.widgetData.setShowShortcuts(s.showShortcuts);
    m_stores.widgetData.setShowCalendar(s.showCalendar);
    m_stores.widgetData.setShowNotes(s.showNotes);
    // The setter keeps each type once and appends the missing ones, so no
    // file can hide a widget whose flag is on.
    m_stores.widgetData.setWidgetOrder(s.widgetOrder);
    m_stores.shortcuts.setShortcutConfig(s.shortcutConfig);

    // A later preset repeating an earlier id gets a fresh one, so a delete
    // by id removes only the preset it was asked for.
    std::vector<GridPreset> presets = s.savedPresets;
    // Ids seen so far. For the ids A, A, B the first A and B are kept and the second A is
    // replaced. The inner loop tries again until an id goes in, so a fresh one is checked as well.
    std::set<QUuid> ids;
    for (GridPreset& entry : presets)
        while (!ids.insert(entry.id).second)
            entry.id = QUuid::createUuid();
    m_stores.presets.setSavedPresets(std::move(presets));
    m_stores.widgetData.setCalendarEvents(s.calendarEvents);

    // Folders are replaced only when the file has the key. Paths that are not directories on this
    // machine now are dropped, so a backup from elsewhere may restore fewer folders than it lists,
    // or none.
    if (s.quickActionFolders) {
        std::vector<QuickActionFolder> kept;
        for (const QuickActionFolder& folder : *s.quickActionFolders)
            if (QFileInfo(QString::fromStdString(folder.path)).isDir())
                kept.push_back(folder);
        m_stores.widgetData.setQuickActionFolders(std::move(kept));
    }
}

} // namespace vantile
