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

namespace vantile {

namespace {

// Seconds between 1970-01-01 and 2001-01-01, the epoch of the file's dates.
constexpr double kReferenceDateOffset = double(kReferenceDateUnixSeconds);
// Past this a date leaves what QDateTime holds comfortably.
constexpr double kMaxReferenceSeconds = 1e11;
// The largest magnitude a double holds as an exact integer.
constexpr double kMaxExactInteger = 9007199254740992.0;

constexpr int kMinDictionaryCols = 20;
constexpr int kMinDictionaryRows = 5;
constexpr int kMinLegacyCols = 40;
constexpr int kMinLegacyRows = 10;
constexpr int kMaxSide = 999;

QString quoted(const QString& name)
{
    return QStringLiteral("\u201C") + name + QStringLiteral("\u201D");
}

double referenceSeconds(const QDateTime& date)
{
    return double(date.toMSecsSinceEpoch()) / 1000.0 - kReferenceDateOffset;
}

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

    bool failed() const { return !m_error.isEmpty(); }
    const QString& error() const { return m_error; }
    void fail(const QString& text)
    {
        if (m_error.isEmpty())
            m_error = text;
    }

    // The value, or undefined and a failure when a required key is missing.
    // An optional key holding null reads as absent.
    QJsonValue member(const char* name, bool required)
    {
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

    void string(const char* name, std::string& out)
    {
        readString(name, true, [&](std::string v) { out = std::move(v); });
    }
    void optionalString(const char* name, std::optional<std::string>& out)
    {
        readString(name, false, [&](std::string v) { out = std::move(v); });
    }
    void boolean(const char* name, bool& out)
    {
        const QJsonValue value = member(name, true);
        if (value.isBool())
            out = value.toBool();
        else if (!value.isUndefined())
            wrongType(name, "true or false");
    }
    void number(const char* name, double& out)
    {
        if (const auto value = readNumber(name, true))
            out = *value;
    }
    void optionalNumber(const char* name, std::optional<double>& out) { out = readNumber(name, false); }
    void optionalInteger(const char* name, std::optional<std::int64_t>& out)
    {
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
    void optionalDate(const char* name, std::optional<QDateTime>& out)
    {
        const std::optional<double> seconds = readNumber(name, false);
        if (!seconds)
            return;
        if (std::fabs(*seconds) > kMaxReferenceSeconds)
            return fail(QStringLiteral("The date in %1 is out of range.").arg(quoted(QString::fromLatin1(name))));
        out = QDateTime::fromMSecsSinceEpoch(qint64(std::llround((*seconds + kReferenceDateOffset) * 1000.0)), Qt::UTC);
    }

    static std::optional<std::int64_t> integral(const QJsonValue& value)
    {
        if (!value.isDouble())
            return std::nullopt;
        const double number = value.toDouble();
        if (std::trunc(number) != number || std::fabs(number) > kMaxExactInteger)
            return std::nullopt;
        return std::int64_t(number);
    }

private:
    template <typename Store> void readString(const char* name, bool required, Store&& store)
    {
        const QJsonValue value = member(name, required);
        if (value.isString())
            store(value.toString().toStdString());
        else if (!value.isUndefined())
            wrongType(name, "a string");
    }
    std::optional<double> readNumber(const char* name, bool required)
    {
        const QJsonValue value = member(name, required);
        if (value.isDouble())
            return value.toDouble();
        if (!value.isUndefined())
            wrongType(name, "a number");
        return std::nullopt;
    }

    QJsonObject m_object;
    QString m_error;
};

TerminalSizeStore::TerminalSizes clampedSizes(const std::map<std::string, std::int64_t>& sizes, int minimum)
{
    TerminalSizeStore::TerminalSizes result;
    for (const auto& [layout, value] : sizes)
        result[layout] = std::uint16_t(std::clamp<std::int64_t>(value, minimum, kMaxSide));
    return result;
}

TerminalSizeStore::TerminalSizes everyLayout(TerminalSizeStore::TerminalSizes sizes, std::int64_t value, int minimum)
{
    const auto clamped = std::uint16_t(std::clamp<std::int64_t>(value, minimum, kMaxSide));
    for (LayoutType layout : kAllLayoutTypes)
        sizes[std::string(toString(layout))] = clamped;
    return sizes;
}

} // namespace

// The record

QByteArray SettingsBackup::SettingsExport::toJson() const
{
    QJsonObject object;
    const auto str = [](const std::string& value) { return QString::fromStdString(value); };
    object.insert("version", str(version));
    object.insert("accentPreset", str(accentPreset));
    object.insert("noteContent", str(noteContent));
    object.insert("isPreviewing", isPreviewing);
    if (noteLastEdited)
        object.insert("noteLastEdited", referenceSeconds(*noteLastEdited));
    object.insert("showLeftSidebar", showLeftSidebar);
    object.insert("showRightSidebar", showRightSidebar);
    object.insert("isLayoutsCollapsed", isLayoutsCollapsed);
    object.insert("isQuickActionsCollapsed", isQuickActionsCollapsed);
    object.insert("terminalFontSize", terminalFontSize);
    object.insert("terminalFontName", str(terminalFontName));
    object.insert("terminalTextColorHex", str(terminalTextColorHex));
    object.insert("terminalBgColorHex", str(terminalBgColorHex));
    object.insert("cpuColorHex", str(cpuColorHex));
    object.insert("ramColorHex", str(ramColorHex));
    object.insert("diskColorHex", str(diskColorHex));
    if (terminalOpacity)
        object.insert("terminalOpacity", *terminalOpacity);
    if (ringColorPreset)
        object.insert("ringColorPreset", str(*ringColorPreset));
    object.insert("ringOpacity", ringOpacity);
    object.insert("defaultShell", str(defaultShell));
    if (layoutTerminalCols)
        object.insert("layoutTerminalCols", sizesJson(*layoutTerminalCols));
    if (layoutTerminalRows)
        object.insert("layoutTerminalRows", sizesJson(*layoutTerminalRows));
    if (terminalCols)
        object.insert("terminalCols", double(*terminalCols));
    if (terminalRows)
        object.insert("terminalRows", double(*terminalRows));
    object.insert("showSystemStats", showSystemStats);
    object.insert("showShortcuts", showShortcuts);
    object.insert("showCalendar", showCalendar);
    object.insert("showNotes", showNotes);
    QJsonArray order;
    for (WidgetType type : widgetOrder)
        order.append(QString::fromLatin1(toString(type).data(), qsizetype(toString(type).size())));
    object.insert("widgetOrder", order);
    object.insert("shortcutConfig", shortcutConfig.toJson());
    object.insert("savedPresets", GridPreset::encodeList(savedPresets));
    object.insert("calendarEvents", encodeCalendarEvents(calendarEvents));
    if (quickActionFolders) {
        QJsonArray folders;
        for (const QuickActionFolder& folder : *quickActionFolders)
            folders.append(folder.toJson());
        object.insert("quickActionFolders", folders);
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

    SettingsExport s;
    Reader r(document.object());
    r.string("version", s.version);
    r.string("accentPreset", s.accentPreset);
    r.string("noteContent", s.noteContent);
    if (s.noteContent.size() > WidgetDataStore::kMaxNoteBytes)
        r.fail(QStringLiteral("The note in it is larger than %1.").arg(WidgetDataStore::maxNoteSizeText()));
    r.boolean("isPreviewing", s.isPreviewing);
    r.optionalDate("noteLastEdited", s.noteLastEdited);
    r.boolean("showLeftSidebar", s.showLeftSidebar);
    r.boolean("showRightSidebar", s.showRightSidebar);
    r.boolean("isLayoutsCollapsed", s.isLayoutsCollapsed);
    r.boolean("isQuickActionsCollapsed", s.isQuickActionsCollapsed);
    r.number("terminalFontSize", s.terminalFontSize);
    r.string("terminalFontName", s.terminalFontName);
    if (s.terminalFontName.size() > StoredValueCaps::kMaxTextBytes)
        r.fail(QStringLiteral("The terminal font name in it is longer than %1.")
                   .arg(StoredValueCaps::sizeText(StoredValueCaps::kMaxTextBytes)));
    r.string("terminalTextColorHex", s.terminalTextColorHex);
    r.string("terminalBgColorHex", s.terminalBgColorHex);
    r.string("cpuColorHex", s.cpuColorHex);
    r.string("ramColorHex", s.ramColorHex);
    r.string("diskColorHex", s.diskColorHex);
    r.optionalNumber("terminalOpacity", s.terminalOpacity);
    r.optionalString("ringColorPreset", s.ringColorPreset);
    r.number("ringOpacity", s.ringOpacity);
    r.string("defaultShell", s.defaultShell);
    if (s.defaultShell.size() > StoredValueCaps::kMaxPathBytes)
        r.fail(QStringLiteral("The default shell's path in it is longer than %1.")
                   .arg(StoredValueCaps::sizeText(StoredValueCaps::kMaxPathBytes)));
    r.optionalSizes("layoutTerminalCols", s.layoutTerminalCols);
    r.optionalSizes("layoutTerminalRows", s.layoutTerminalRows);
    r.optionalInteger("terminalCols", s.terminalCols);
    r.optionalInteger("terminalRows", s.terminalRows);
    r.boolean("showSystemStats", s.showSystemStats);
    r.boolean("showShortcuts", s.showShortcuts);
    r.boolean("showCalendar", s.showCalendar);
    r.boolean("showNotes", s.showNotes);

    const QJsonValue order = r.member("widgetOrder", true);
    if (!order.isUndefined()) {
        if (!order.isArray())
            r.wrongType("widgetOrder", "an array of widget names");
        for (const QJsonValue name : order.toArray()) {
            const std::optional<WidgetType> type = name.isString() ? widgetTypeFromString(name.toString().toStdString())
                                                                   : std::nullopt;
            if (!type) {
                r.fail(QStringLiteral("%1 in %2 names no widget.")
                           .arg(name.isString() ? quoted(name.toString()) : QStringLiteral("A value"),
                                quoted(QStringLiteral("widgetOrder"))));
                break;
            }
            s.widgetOrder.push_back(*type);
        }
    }

    const QJsonValue shortcuts = r.member("shortcutConfig", true);
    if (!shortcuts.isUndefined()) {
        QString why;
        if (std::optional<ShortcutConfig> config = ShortcutConfig::importable(shortcuts, &why))
            s.shortcutConfig = std::move(*config);
        else if (ShortcutConfig::fromJson(shortcuts))
            r.fail(why); // decodes, but holds a binding the program does not take
        else
            r.fail(QStringLiteral("The value of %1 is not a valid shortcut set: %2")
                       .arg(quoted(QStringLiteral("shortcutConfig")), why));
    }

    const QJsonValue presets = r.member("savedPresets", true);
    if (!presets.isUndefined()) {
        QString why;
        if (std::optional<std::vector<GridPreset>> list = GridPreset::decodeList(presets, &why)) {
            if (const QString over = StoredValueCaps::presetsOverCap(*list); !over.isEmpty())
                r.fail(over);
            s.savedPresets = std::move(*list);
        } else
            r.fail(QStringLiteral("The value of %1 is not a valid list of presets: %2")
                       .arg(quoted(QStringLiteral("savedPresets")), why));
    }

    const QJsonValue events = r.member("calendarEvents", true);
    if (!events.isUndefined()) {
        std::optional<CalendarEvents> decoded = events.isObject() ? decodeCalendarEvents(events)
                                                                  : std::optional<CalendarEvents>();
        if (decoded) {
            if (const QString over = StoredValueCaps::calendarEventsOverCap(*decoded); !over.isEmpty())
                r.fail(over);
            s.calendarEvents = std::move(*decoded);
        } else
            r.wrongType("calendarEvents", "a valid set of calendar events");
    }

    const QJsonValue folders = r.member("quickActionFolders", false);
    if (!folders.isUndefined()) {
        std::vector<QuickActionFolder> list;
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
            r.wrongType("quickActionFolders", "a valid list of folders");
    }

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

SettingsBackup::SettingsExport SettingsBackup::makeSettingsExport() const
{
    SettingsExport s;
    s.accentPreset = std::string(toString(m_stores.appearance.accentPreset()));
    s.noteContent = m_stores.widgetData.noteContent();
    s.isPreviewing = m_stores.widgetData.isPreviewing();
    s.noteLastEdited = m_stores.widgetData.noteLastEdited();
    s.showLeftSidebar = m_stores.sidebars.showLeftSidebar();
    s.showRightSidebar = m_stores.sidebars.showRightSidebar();
    s.isLayoutsCollapsed = m_stores.sidebars.isLayoutsCollapsed();
    s.isQuickActionsCollapsed = m_stores.sidebars.isQuickActionsCollapsed();
    s.terminalFontSize = m_stores.terminalSettings.terminalFontSize();
    s.terminalFontName = m_stores.terminalSettings.terminalFontName();
    s.terminalTextColorHex = m_stores.terminalSettings.terminalTextColorHex();
    s.terminalBgColorHex = m_stores.terminalSettings.terminalBgColorHex();
    s.cpuColorHex = m_stores.appearance.cpuColorHex();
    s.ramColorHex = m_stores.appearance.ramColorHex();
    s.diskColorHex = m_stores.appearance.diskColorHex();
    s.terminalOpacity = m_stores.terminalSettings.terminalOpacity();
    if (m_stores.appearance.ringColorPreset())
        s.ringColorPreset = std::string(toString(*m_stores.appearance.ringColorPreset()));
    s.ringOpacity = m_stores.appearance.ringOpacity();
    s.defaultShell = m_stores.terminalSettings.defaultShell();
    const auto widened = [](const TerminalSizeStore::TerminalSizes& sizes) {
        std::map<std::string, std::int64_t> result(sizes.begin(), sizes.end());
        return result;
    };
    const TerminalSizeStore& sizes = m_stores.layouts.terminalSizes();
    if (!sizes.layoutTerminalCols().empty())
        s.layoutTerminalCols = widened(sizes.layoutTerminalCols());
    if (!sizes.layoutTerminalRows().empty())
        s.layoutTerminalRows = widened(sizes.layoutTerminalRows());
    s.terminalCols = sizes.currentTerminalCols();
    s.terminalRows = sizes.currentTerminalRows();
    s.showSystemStats = m_stores.widgetData.showSystemStats();
    s.showShortcuts = m_stores.widgetData.showShortcuts();
    s.showCalendar = m_stores.widgetData.showCalendar();
    s.showNotes = m_stores.widgetData.showNotes();
    s.widgetOrder = m_stores.widgetData.widgetOrder();
    s.shortcutConfig = m_stores.shortcuts.shortcutConfig();
    s.savedPresets = m_stores.presets.savedPresets();
    s.calendarEvents = m_stores.widgetData.calendarEvents();
    return s;
}

SettingsBackup::SettingsExportResult SettingsBackup::exportSettingsData()
{
    const SettingsExport settings = makeSettingsExport();
    const std::optional<QString> path = FilePanelPresenter::current().saveJSON(
        QStringLiteral("Export Settings"), QStringLiteral("Choose where to save your terminal settings and data."),
        QStringLiteral("vantile-settings.json"));
    if (!path || path->isEmpty())
        return {};
    // The note and the calendar are private: the file is the user's alone.
    const QString error = writeFileAtomically(*path, settings.toJson(), 0600, WritePath::userChoice);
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
    const std::optional<QByteArray> data = readRegularFile(*path, kMaxSettingsFileBytes, &readError);
    if (!data)
        return {false,
                "Could not read the selected file.\n"
                    + (readError.kind == FileReadError::Kind::tooLarge
                           ? std::string("The file is too large to be a settings backup.")
                           : readError.text.toStdString())};
    QString error;
    const std::optional<SettingsExport> settings = SettingsExport::fromJson(*data, &error);
    if (!settings)
        return {false, "The selected file is not a valid settings backup.\n" + error.toStdString()};
    applySettingsImport(*settings);
    return {true, std::nullopt};
}

void SettingsBackup::applySettingsImport(const SettingsExport& s)
{
    m_stores.appearance.setAccentPreset(themePresetFromString(s.accentPreset).value_or(ThemePreset::green));
    m_stores.widgetData.setNoteContent(s.noteContent);
    m_stores.widgetData.setIsPreviewing(s.isPreviewing);
    if (s.noteLastEdited)
        m_stores.widgetData.setNoteLastEdited(*s.noteLastEdited);
    m_stores.sidebars.setShowLeftSidebar(s.showLeftSidebar);
    m_stores.sidebars.setShowRightSidebar(s.showRightSidebar);
    m_stores.sidebars.setIsLayoutsCollapsed(s.isLayoutsCollapsed);
    m_stores.sidebars.setIsQuickActionsCollapsed(s.isQuickActionsCollapsed);

    // A file may hold any number; every session would take it.
    const double fontSize = TerminalSettingsStore::usableFontSize(s.terminalFontSize);
    m_stores.terminalSettings.setTerminalFontSize(fontSize);
    m_stores.terminalSettings.setTerminalFontName(s.terminalFontName);
    m_stores.terminalSettings.setTerminalTextColorHex(s.terminalTextColorHex);
    m_stores.terminalSettings.setTerminalBgColorHex(s.terminalBgColorHex);
    m_stores.appearance.setCpuColorHex(s.cpuColorHex);
    m_stores.appearance.setRamColorHex(s.ramColorHex);
    m_stores.appearance.setDiskColorHex(s.diskColorHex);
    m_stores.appearance.setRingOpacity(s.ringOpacity);
    const std::optional<RingColorPreset> preset = s.ringColorPreset ? ringColorPresetFromString(*s.ringColorPreset)
                                                                    : std::nullopt;
    if (preset) {
        m_stores.appearance.applyRingColorPreset(*preset);
    } else {
        m_stores.appearance.setRingColorPreset(std::nullopt);
        m_stores.appearance.setCpuColorHex(s.cpuColorHex);
        m_stores.appearance.setRamColorHex(s.ramColorHex);
        m_stores.appearance.setDiskColorHex(s.diskColorHex);
    }
    m_stores.terminalSettings.setTerminalOpacity(s.terminalOpacity.value_or(1.0));

    const std::string shell = TerminalSettingsStore::validateShellPath(s.defaultShell, QStringLiteral("/etc/shells"),
                                                                       m_stores.terminalSettings.systemDefaultShell());
    m_stores.terminalSettings.setDefaultShell(shell);
    PTYSessionManager& manager = m_sessionManager;
    manager.setDefaultShell(shell);
    manager.setDefaultTextColorHex(s.terminalTextColorHex);
    manager.setDefaultFontName(s.terminalFontName);
    manager.setDefaultFontSize(fontSize);

    TerminalSizeStore& sizes = m_stores.layouts.terminalSizes();
    if (s.layoutTerminalCols)
        sizes.setLayoutTerminalCols(clampedSizes(*s.layoutTerminalCols, kMinDictionaryCols));
    else if (s.terminalCols)
        sizes.setLayoutTerminalCols(everyLayout(sizes.layoutTerminalCols(), *s.terminalCols, kMinLegacyCols));
    if (s.layoutTerminalRows)
        sizes.setLayoutTerminalRows(clampedSizes(*s.layoutTerminalRows, kMinDictionaryRows));
    else if (s.terminalRows)
        sizes.setLayoutTerminalRows(everyLayout(sizes.layoutTerminalRows(), *s.terminalRows, kMinLegacyRows));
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
    std::set<QUuid> ids;
    for (GridPreset& entry : presets)
        while (!ids.insert(entry.id).second)
            entry.id = QUuid::createUuid();
    m_stores.presets.setSavedPresets(std::move(presets));
    m_stores.widgetData.setCalendarEvents(s.calendarEvents);

    if (s.quickActionFolders) {
        std::vector<QuickActionFolder> kept;
        for (const QuickActionFolder& folder : *s.quickActionFolders)
            if (QFileInfo(QString::fromStdString(folder.path)).isDir())
                kept.push_back(folder);
        m_stores.widgetData.setQuickActionFolders(std::move(kept));
    }
}

} // namespace vantile
