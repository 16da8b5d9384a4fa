/*
 * Loads, saves, checks and compares the whole set of rebindable shortcuts. Two tables of member
 * pointers drive the loops: kFields for the JSON form, kEntries for labels, rule checks and
 * clashes, so an action has to appear in both. Reading has two stages: fromJson settles whether
 * the set decodes, then fault() judges the single bindings. load repairs a binding that breaks the
 * rule with its default, while importable refuses the whole set.
 */
#include "model/ShortcutConfig.h"

#include "platform/Log.h"
#include "platform/qt/DefaultsStore.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>

#include <array>

namespace vantile {

namespace {

// Ties a JSON member name to its action. The name is part of the stored format: fromJson requires
// all of them, so renaming or adding one makes sets written before undecodable.
struct Field {
    const char* name;
    ShortcutBinding ShortcutConfig::*member;
};

// Field order: the order of the JSON the program writes.
constexpr std::array<Field, 15> kFields = {{
    {"clearTerminal", &ShortcutConfig::clearTerminal},
    {"clearHistory", &ShortcutConfig::clearHistory},
    {"saveNoteReturn", &ShortcutConfig::saveNoteReturn},
    {"saveNoteCmdS", &ShortcutConfig::saveNoteCmdS},
    {"newTab", &ShortcutConfig::newTab},
    {"closeTab", &ShortcutConfig::closeTab},
    {"switchLeft", &ShortcutConfig::switchLeft},
    {"switchRight", &ShortcutConfig::switchRight},
    {"moveLeft", &ShortcutConfig::moveLeft},
    {"moveRight", &ShortcutConfig::moveRight},
    {"moveUp", &ShortcutConfig::moveUp},
    {"moveDown", &ShortcutConfig::moveDown},
    {"renameTab", &ShortcutConfig::renameTab},
    {"toggleSidebar", &ShortcutConfig::toggleSidebar},
    {"focusNotes", &ShortcutConfig::focusNotes},
}};

// Ties a display name to its action. The text also serves as an identifier: conflictingLabels
// compares by it, and the list in ShortcutPrecedence.cpp spells the same labels.
struct Label {
    const char* label;
    ShortcutBinding ShortcutConfig::*member;
};

// An action left out here would still be saved, but load and firstInvalidBinding would no longer
// check it. The array size must match the rows, since a missing row would leave a null label.
constexpr std::array<Label, 15> kEntries = {{
    {"New Tab", &ShortcutConfig::newTab},
    {"Close Tab", &ShortcutConfig::closeTab},
    {"Switch Left", &ShortcutConfig::switchLeft},
    {"Switch Right", &ShortcutConfig::switchRight},
    {"Move Left", &ShortcutConfig::moveLeft},
    {"Move Right", &ShortcutConfig::moveRight},
    {"Move Up", &ShortcutConfig::moveUp},
    {"Move Down", &ShortcutConfig::moveDown},
    {"Rename Tab", &ShortcutConfig::renameTab},
    {"Toggle Sidebar", &ShortcutConfig::toggleSidebar},
    {"Focus Notes", &ShortcutConfig::focusNotes},
    {"Clear Terminal", &ShortcutConfig::clearTerminal},
    {"Clear History", &ShortcutConfig::clearHistory},
    {"Save Note (Return)", &ShortcutConfig::saveNoteReturn},
    {"Save Note (Cmd+S)", &ShortcutConfig::saveNoteCmdS},
}};

const Logger& shortcutsLog()
{
    // Created on first use and never deleted, so code that logs while the program shuts down still
    // finds a live logger.
    static const Logger* logger = new Logger("com.vantile", "AppState");
    return *logger;
}

// A JSON string as Qt writes it: short escapes for the common controls,
// other text as UTF-8.
QByteArray jsonString(const std::string& text)
{
    // QJsonDocument takes an array or an object at the top, not a bare string, so the text is
    // wrapped in an array and the two brackets are cut off. For c the array is ["c"], 5 bytes, and
    // the 3 from offset 1 are "c" with its quotes.
    const QByteArray array = QJsonDocument(QJsonArray{QString::fromStdString(text)}).toJson(QJsonDocument::Compact);
    return array.mid(1, array.size() - 2);
}

} // namespace

// The entries point into this object, so they must not outlive it; a caller that needs to keep a
// label copies it.
std::vector<ShortcutConfig::Entry> ShortcutConfig::allEntries() const
{
    std::vector<Entry> entries;
    entries.reserve(kEntries.size());
    for (const Label& entry : kEntries)
        entries.push_back({entry.label, &(this->*entry.member)});
    return entries;
}

ShortcutConfig ShortcutConfig::load(DefaultsStore& defaults)
{
    const QString key = QString::fromLatin1(kDefaultsKey);
    const QJsonValue stored = defaults.value(key);
    if (stored.isUndefined())
        return {};
    // Two stored forms are read: JSON text in a string, and the object that save writes. A stored
    // null is not undefined, so it fails in fromJson and is kept aside like other undecodable
    // values.
    std::optional<ShortcutConfig> config = stored.isString() ? decode(stored.toString().toUtf8()) : fromJson(stored);
    if (!config) {
        defaults.keepAsideUndecodable(key);
        return {};
    }
    // A hand-edited file or an older version may hold a binding the program
    // does not take; the rest of the set is still the user's. The line names
    // the fault, never the stored key, which may be anything.
    const ShortcutConfig fallback;
    // The repair is made in memory and not saved, so the same line is logged at each load until a
    // save replaces the stored value. A default put in here may clash with another binding of the
    // set; that is not checked.
    for (const Label& entry : kEntries) {
        ShortcutBinding& binding = (*config).*entry.member;
        const std::optional<ShortcutBinding::Fault> fault = binding.fault();
        if (!fault)
            continue;
        // Replaced before the message is built, so displayString below shows the default and not
        // the refused key.
        binding = fallback.*entry.member;
        shortcutsLog().error(std::string("The stored shortcut for \u201C") + entry.label + "\u201D "
                             + std::string(ShortcutBinding::faultText(*fault)) + " Using its default "
                             + binding.displayString() + ".");
    }
    return *config;
}

void ShortcutConfig::save(DefaultsStore& defaults) const
{
    defaults.setValue(QString::fromLatin1(kDefaultsKey), toJson());
}

std::vector<std::string> ShortcutConfig::conflictingLabels(const ShortcutBinding& binding,
                                                           std::string_view currentLabel) const
{
    // Comparing ids and not bindings finds a clash even when the modifiers are listed in another
    // order. A label that matches no action excludes nothing.
    const std::string id = binding.normalizedID();
    std::vector<std::string> labels;
    for (const Entry& entry : allEntries())
        if (entry.label != currentLabel && entry.binding->normalizedID() == id)
            labels.emplace_back(entry.label);
    return labels;
}

std::map<std::string, std::vector<std::string>> ShortcutConfig::allConflicts() const
{
    const std::vector<Entry> entries = allEntries();
    // The ids are computed once up front, because the nested loops below compare each of them with
    // all the others.
    std::vector<std::string> ids;
    ids.reserve(entries.size());
    for (const Entry& entry : entries)
        ids.push_back(entry.binding->normalizedID());
    std::map<std::string, std::vector<std::string>> conflicts;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        // operator[] creates the list even when nothing clashes, so an action without a clash is
        // present with an empty list.
        std::vector<std::string>& list = conflicts[entries[i].label];
        // The string_view in the test below makes the labels compare as text; two plain char
        // pointers would compare by address.
        for (std::size_t j = 0; j < entries.size(); ++j)
            if (std::string_view(entries[j].label) != entries[i].label && ids[j] == ids[i])
                list.emplace_back(entries[j].label);
    }
    return conflicts;
}

QJsonObject ShortcutConfig::toJson() const
{
    QJsonObject object;
    for (const Field& field : kFields)
        object.insert(QString::fromLatin1(field.name), (this->*field.member).toJson());
    return object;
}

QByteArray ShortcutConfig::encoded() const
{
    // Written by hand because QJsonObject would sort the members and lose the order of kFields.
    // The default set begins {"clearTerminal":{"key":"k","modifiers":["command"]}.
    QByteArray out = "{";
    for (const Field& field : kFields) {
        const ShortcutBinding& binding = this->*field.member;
        // The text holds just the opening brace, size 1, before the first member, so that one gets
        // no comma.
        if (out.size() > 1)
            out += ',';
        out += '"';
        out += field.name;
        out += "\":{\"key\":";
        // The key can be any text and needs escaping. The field and modifier names are plain ASCII
        // words and go in as they are.
        out += jsonString(binding.key);
        out += ",\"modifiers\":[";
        for (std::size_t i = 0; i < binding.modifiers.size(); ++i) {
            if (i)
                out += ',';
            out += '"';
            out += QByteArray::fromStdString(std::string(toString(binding.modifiers[i])));
            out += '"';
        }
        out += "]}";
    }
    out += '}';
    return out;
}

std::optional<ShortcutConfig::InvalidBinding> ShortcutConfig::firstInvalidBinding() const
{
    for (const Entry& entry : allEntries())
        if (const std::optional<ShortcutBinding::Fault> fault = entry.binding->fault())
            return InvalidBinding{entry.label, *fault};
    return std::nullopt;
}

QString ShortcutConfig::invalidBindingMessage(const InvalidBinding& invalid)
{
    const std::string_view text = ShortcutBinding::faultText(invalid.fault);
    // Both values go into a single arg() call, which fills the places in one pass, so a "%2"
    // inside the label would not be taken for a place.
    return QStringLiteral("The shortcut for \u201C%1\u201D %2")
        .arg(QString::fromStdString(invalid.label), QString::fromUtf8(text.data(), qsizetype(text.size())));
}

std::optional<ShortcutConfig> ShortcutConfig::fromJson(const QJsonValue& value, QString* error)
{
    if (!value.isObject()) {
        if (error)
            *error = QStringLiteral("it is not an object.");
        return std::nullopt;
    }
    const QJsonObject object = value.toObject();
    ShortcutConfig config;
    for (const Field& field : kFields) {
        // A missing member arrives as undefined and fails like a malformed one. The defaults in
        // config therefore never fill a gap: a returned set has had all its fields overwritten.
        std::optional<ShortcutBinding> binding = ShortcutBinding::fromJson(
            object.value(QString::fromLatin1(field.name)));
        if (!binding) {
            if (error)
                *error = QStringLiteral("\u201C%1\u201D needs a string key and modifiers among command, shift, "
                                        "option and control.")
                             .arg(QString::fromLatin1(field.name));
            return std::nullopt;
        }
        config.*field.member = std::move(*binding);
    }
    return config;
}

std::optional<ShortcutConfig> ShortcutConfig::decode(const QByteArray& json)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    return fromJson(document.object());
}

std::optional<ShortcutConfig> ShortcutConfig::importable(const QJsonValue& value, QString* error)
{
    // Form first, then the rule, since the rule needs decoded bindings. Either failure returns
    // nothing, so a caller never gets a partly accepted set.
    std::optional<ShortcutConfig> config = fromJson(value, error);
    if (!config)
        return std::nullopt;
    if (const std::optional<InvalidBinding> invalid = config->firstInvalidBinding()) {
        if (error)
            *error = invalidBindingMessage(*invalid);
        return std::nullopt;
    }
    return config;
}

std::optional<ShortcutConfig> ShortcutConfig::importable(const QByteArray& json, QString* error)
{
    QJsonParseError parseError{};
    const QJsonDocument document = QJsonDocument::fromJson(json, &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        if (error)
            *error =
                QStringLiteral("It is not JSON: %1 at byte %2.").arg(parseError.errorString()).arg(parseError.offset);
        return std::nullopt;
    }
    // An array is passed on as an array so that fromJson reports that it is not an object. Calling
    // object() on it would give an empty object, and the error would blame the first field
    // instead.
    return importable(document.isObject() ? QJsonValue(document.object()) : QJsonValue(document.array()), error);
}

} // namespace vantile
