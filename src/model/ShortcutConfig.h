#pragma once

#include "model/SettingsTable.h"
#include "model/ShortcutBinding.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vantile {

class DefaultsStore;

// The fifteen rebindable actions. A value: the store holds the one set the
// program uses and saves it on every change; the settings window compares,
// imports and exports copies.
struct ShortcutConfig {
    static constexpr const char* kDefaultsKey = SettingsTable::shortcutConfig.key;

    ShortcutBinding clearTerminal = ShortcutBinding::defaultClearTerminal;
    ShortcutBinding clearHistory = ShortcutBinding::defaultClearHistory;
    ShortcutBinding saveNoteReturn = ShortcutBinding::defaultSaveNoteCmd;
    ShortcutBinding saveNoteCmdS = ShortcutBinding::defaultSaveNote;
    ShortcutBinding newTab = ShortcutBinding::defaultNewTab;
    ShortcutBinding closeTab = ShortcutBinding::defaultCloseTab;
    ShortcutBinding switchLeft = ShortcutBinding::defaultSwitchLeft;
    ShortcutBinding switchRight = ShortcutBinding::defaultSwitchRight;
    ShortcutBinding moveLeft = ShortcutBinding::defaultMoveLeft;
    ShortcutBinding moveRight = ShortcutBinding::defaultMoveRight;
    ShortcutBinding moveUp = ShortcutBinding::defaultMoveUp;
    ShortcutBinding moveDown = ShortcutBinding::defaultMoveDown;
    ShortcutBinding renameTab = ShortcutBinding::defaultRenameTab;
    ShortcutBinding toggleSidebar = ShortcutBinding::defaultToggleSidebar;
    ShortcutBinding focusNotes = ShortcutBinding::defaultFocusNotes;

    bool operator==(const ShortcutConfig&) const = default;

    // The set under "customShortcuts", or the whole default set when there
    // is none or it does not decode as a whole (one bad action reverts all
    // fifteen). A value that does not decode is kept aside first, since the
    // next save writes over it. A binding that decodes but breaks
    // ShortcutBinding's rule gets its action's default, with a log line.
    static ShortcutConfig load(DefaultsStore& defaults);
    // Writes the set under "customShortcuts".
    void save(DefaultsStore& defaults) const;

    // The labels of the other actions bound like `binding`, in entry order.
    std::vector<std::string> conflictingLabels(const ShortcutBinding& binding, std::string_view currentLabel) const;
    // Every label to the labels of the other actions that clash with it.
    std::map<std::string, std::vector<std::string>> allConflicts() const;
    struct InvalidBinding {
        std::string label;
        ShortcutBinding::Fault fault;
        bool operator==(const InvalidBinding&) const = default;
    };
    // The first action (in the settings' order) whose binding breaks
    // ShortcutBinding's rule; none when every binding keeps it. A set with
    // one is refused wherever it would enter the program.
    std::optional<InvalidBinding> firstInvalidBinding() const;
    // "The shortcut for “New Tab” lists a modifier more than once."
    static QString invalidBindingMessage(const InvalidBinding& invalid);

    // The JSON form: one member per action by field name, each {"key",
    // "modifiers"}. toJson() is what the defaults store holds (its objects
    // keep keys sorted); encoded() is the compact text in field order that
    // files get.
    QJsonObject toJson() const;
    QByteArray encoded() const;
    // All fifteen members must decode; extra members are ignored.
    // `error`, when given, names the first member that does not decode.
    static std::optional<ShortcutConfig> fromJson(const QJsonValue& value, QString* error = nullptr);
    static std::optional<ShortcutConfig> decode(const QByteArray& json);
    // The one check of a set the user brings in (a shortcut profile, the set
    // in a settings backup): it must decode whole and every binding must keep
    // ShortcutBinding's rule. `error`, when given, says why not.
    static std::optional<ShortcutConfig> importable(const QJsonValue& value, QString* error = nullptr);
    static std::optional<ShortcutConfig> importable(const QByteArray& json, QString* error = nullptr);

private:
    struct Entry {
        const char* label;
        const ShortcutBinding* binding;
    };
    // The fifteen actions in the order the settings list them.
    std::vector<Entry> allEntries() const;
};

} // namespace vantile
