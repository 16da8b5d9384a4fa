/*
 * Checks keyboard shortcuts from a single key binding up to the store that loads and saves the
 * whole set. The binding tests fix three things: the text shown to the user, the id that tells
 * bindings apart, and the rule for which bindings are accepted. The set tests build on these for
 * clashes between actions and for the JSON form. The store tests then launch an app state over
 * prepared defaults and look at the loaded set, the log, the change signal and the saved value.
 * Decoding judges the shape of the JSON, while the binding rule is applied afterwards, on load and
 * on each change.
 */
#include "AppStateFixture.h"

#include "model/ShortcutConfig.h"
#include "platform/Log.h"

#include <QDir>
#include <QJsonArray>
#include <QSignalSpy>

#include <gmock/gmock.h>

namespace vantile {
namespace {

using M = ShortcutModifier;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Both strings put the modifiers in a fixed order, whatever order the binding lists them in, and
// both keep repeats. They differ on the key: the display form upper-cases it and draws Return and
// line feed with the same symbol, while the id keeps the key as stored. Two bindings can therefore
// look alike and still have different ids.
TEST(ShortcutBindingTest, DisplayStringAndNormalizedID)
{
    struct Case {
        ShortcutBinding binding;
        const char* display;
        const char* id;
    };
    // For example, x with option, control, command, shift is shown as ⇧⌃⌘⌥X, but its id joins the
    // modifier names alphabetically as commandcontroloptionshift, then a colon and the key. With
    // no modifiers the id starts at the colon, as in ":k". Neither method rejects a malformed
    // binding: "ab" gives ⌘AB and "command:ab".
    const Case cases[] = {
        {ShortcutBinding::defaultClearHistory, "⇧⌘C", "commandshift:c"},
        {{"c", {M::shift, M::command}}, "⇧⌘C", "commandshift:c"},
        {{"x", {M::option, M::control, M::command, M::shift}}, "⇧⌃⌘⌥X", "commandcontroloptionshift:x"},
        {{"k", {}}, "K", ":k"},
        {{"C", {M::command}}, "⌘C", "command:C"},
        {{"k", {M::command, M::command}}, "⌘⌘K", "commandcommand:k"},
        {{"\r", {M::command}}, "⌘↩", "command:\r"},
        {{"\n", {M::command}}, "⌘↩", "command:\n"},
        {{"\t", {M::control}}, "⌃⇥", "control:\t"},
        {{" ", {M::option}}, "⌥␣", "option: "},
        {{"\x1b", {}}, "Esc", ":\x1b"},
        {{"ab", {M::command}}, "⌘AB", "command:ab"},
        {{"é", {M::command}}, "⌘É", "command:é"},
        {ShortcutBinding::defaultMoveUp, "⌘↑", "command:↑"},
        {ShortcutBinding::defaultSwitchLeft, "⌘[", "command:["},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.binding.displayString(), c.display) << c.id;
        EXPECT_EQ(c.binding.normalizedID(), c.id) << c.display;
    }
}

// fault() returns the reason a binding is refused, or an empty optional when it is acceptable.
// Each refused row has to give its specific reason, because the message shown or logged is chosen
// from it.
TEST(ShortcutBindingTest, OneKeyAndDistinctModifiersWithSuperCtrlOrAlt)
{
    using F = ShortcutBinding::Fault;
    const std::optional<F> valid;
    // A hand-edited file can hold a list of any length, so a huge one must get the same answer as
    // a modifier listed twice.
    const std::vector<M> manyCommands(70000, M::command);
    struct Case {
        const char* what;
        ShortcutBinding binding;
        std::optional<F> fault;
    };
    // One key means one Unicode character, not one byte: the emoji takes four bytes in UTF-8 and
    // passes, while e followed by a combining accent looks like one letter but is two characters
    // and fails. Shift alone is refused with keys that type or edit text, since such a shortcut
    // would swallow ordinary typing. Arrows are the exception, so Shift+Up passes, though an arrow
    // with no modifier at all does not.
    const Case cases[] = {
        {"Super+K", {"k", {M::command}}, valid},
        {"Ctrl+K", {"k", {M::control}}, valid},
        {"Alt+K", {"k", {M::option}}, valid},
        {"all four", {"k", {M::option, M::control, M::command, M::shift}}, valid},
        {"Super+Return", {"\r", {M::command}}, valid},
        {"Ctrl+Tab", {"\t", {M::control}}, valid},
        {"Super+Escape", {"\x1b", {M::command}}, valid},
        {"Alt+Space", {" ", {M::option}}, valid},
        {"Super+[", {"[", {M::command}}, valid},
        {"a Cyrillic letter", {"ж", {M::control}}, valid},
        {"an emoji", {"\U0001F600", {M::command}}, valid},
        {"Shift+Up", {"↑", {M::shift}}, valid},
        {"Shift+Left", {"←", {M::shift}}, valid},

        {"no key", {"", {M::command}}, F::notOneKey},
        {"two characters", {"ab", {M::command}}, F::notOneKey},
        {"a letter and a combining accent", {"e\u0301", {M::command}}, F::notOneKey},
        {"a 900 KB key", {std::string(900 * 1024, 'k'), {M::command}}, F::notOneKey},
        {"a line feed (Return is a carriage return)", {"\n", {M::command}}, F::unprintableKey},
        {"a control character", {"\x01", {M::control}}, F::unprintableKey},
        {"delete", {"\x7f", {M::command}}, F::unprintableKey},
        {"a C1 control", {"\u0085", {M::command}}, F::unprintableKey},
        {"right-to-left override", {"\u202E", {M::command}}, F::unprintableKey},
        {"a bidi isolate", {"\u2066", {M::command}}, F::unprintableKey},
        {"right-to-left mark", {"\u200F", {M::command}}, F::unprintableKey},
        {"zero-width space", {"\u200B", {M::command}}, F::unprintableKey},
        {"no-break space", {"\u00A0", {M::command}}, F::unprintableKey},
        {"line separator", {"\u2028", {M::command}}, F::unprintableKey},
        {"a lone combining accent", {"\u0301", {M::command}}, F::unprintableKey},
        {"private use", {"\uF700", {M::command}}, F::unprintableKey},
        {"unassigned", {"\u0378", {M::command}}, F::unprintableKey},
        {"not UTF-8", {"\xff", {M::command}}, F::unprintableKey},
        {"Super twice", {"t", {M::command, M::command}}, F::repeatedModifier},
        {"Shift twice with an arrow", {"↑", {M::shift, M::shift}}, F::repeatedModifier},
        {"70,000 modifiers", {"t", manyCommands}, F::repeatedModifier},
        {"no modifier", {"k", {}}, F::typingModifiers},
        {"an arrow without a modifier", {"↑", {}}, F::typingModifiers},
        {"Shift+A", {"a", {M::shift}}, F::typingModifiers},
        {"Shift+1 as typed", {"!", {M::shift}}, F::typingModifiers},
        {"Shift+Tab (Backtab)", {"\t", {M::shift}}, F::typingModifiers},
        {"Shift+Return", {"\r", {M::shift}}, F::typingModifiers},
        {"Shift+Escape", {"\x1b", {M::shift}}, F::typingModifiers},
        {"Shift+Space", {" ", {M::shift}}, F::typingModifiers},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.binding.fault(), c.fault);
    }
    EXPECT_EQ(ShortcutConfig().firstInvalidBinding(), std::nullopt) << "the defaults keep the rule";

    // Two bindings break the rule here, and the tab rename is assigned first. Close Tab is still
    // reported, because the search follows the order of the settings and not the order of
    // assignment.
    ShortcutConfig config;
    config.renameTab = {"t", {M::command, M::command}};
    config.closeTab = {"w", {M::shift}};
    const std::optional<ShortcutConfig::InvalidBinding> first = config.firstInvalidBinding();
    // Stops the test when nothing was found, since the lines below dereference the optional.
    ASSERT_TRUE(first);
    EXPECT_EQ(first->label, "Close Tab") << "the settings' order";
    EXPECT_EQ(ShortcutConfig::invalidBindingMessage(*first),
              QStringLiteral("The shortcut for \u201CClose Tab\u201D needs Super, Ctrl or Alt (\u201Ccommand\u201D, "
                             "\u201Ccontrol\u201D or \u201Coption\u201D); Shift alone goes only with an arrow."));
}

// Command becomes Qt's Meta modifier, control becomes Control and option becomes Alt. The result
// is a set of flags, so order and repeats vanish: option, control, option gives just Alt and
// Control.
TEST(ShortcutBindingTest, EventModifiersGoThroughTheKeyMapping)
{
    EXPECT_EQ(ShortcutBinding::defaultFocusNotes.eventModifiers(), Qt::MetaModifier | Qt::ShiftModifier);
    // The extra parentheses are needed because the preprocessor would otherwise split the macro's
    // arguments at the commas inside the braces.
    EXPECT_EQ((ShortcutBinding{"x", {M::option, M::control, M::option}}.eventModifiers()),
              Qt::AltModifier | Qt::ControlModifier);
    EXPECT_EQ((ShortcutBinding{"x", {}}.eventModifiers()), Qt::KeyboardModifiers());
}

// allConflicts() has an entry for each of the 15 actions, with an empty list where nothing
// clashes, so a caller can look up a label without first checking for it. conflictingLabels()
// leaves out the label it is given, so an action does not clash with itself. The same binding
// asked about for Rename Tab does report New Tab.
TEST(ShortcutConfigTest, DefaultsHaveNoConflicts)
{
    const ShortcutConfig config;
    const auto conflicts = config.allConflicts();
    EXPECT_EQ(conflicts.size(), 15u);
    for (const auto& [label, list] : conflicts)
        EXPECT_THAT(list, IsEmpty()) << label;
    EXPECT_THAT(config.conflictingLabels(ShortcutBinding::defaultNewTab, "New Tab"), IsEmpty());
    EXPECT_THAT(config.conflictingLabels(ShortcutBinding::defaultNewTab, "Rename Tab"), ElementsAre("New Tab"));
}

TEST(ShortcutConfigTest, ConflictsAreListedUnderEveryLabelInEntryOrder)
{
    ShortcutConfig config;
    // Command+S is already the default of the second save shortcut, so this one change makes a
    // clash that must show up from both sides.
    config.newTab = {"s", {M::command}};
    EXPECT_THAT(config.conflictingLabels(config.newTab, "New Tab"), ElementsAre("Save Note (Cmd+S)"));
    auto conflicts = config.allConflicts();
    EXPECT_THAT(conflicts["New Tab"], ElementsAre("Save Note (Cmd+S)"));
    EXPECT_THAT(conflicts["Save Note (Cmd+S)"], ElementsAre("New Tab"));
    EXPECT_THAT(conflicts["Toggle Sidebar"], IsEmpty());

    // Same modifiers in another order clash; a different case or a doubled
    // modifier does not; three sharing one binding each list the other two.
    config.clearTerminal = {"c", {M::shift, M::command}};
    // This now equals Clear Terminal above and the untouched default of Clear History, which makes
    // the group of three. Rename Tab differs by its capital C. Close Tab has the id
    // commandcommand:s, so it stays apart from New Tab, which still holds command:s from the first
    // half of the test.
    config.focusNotes = {"c", {M::command, M::shift}};
    config.renameTab = {"C", {M::command, M::shift}};
    config.closeTab = {"s", {M::command, M::command}};
    conflicts = config.allConflicts();
    EXPECT_THAT(conflicts["Clear History"], ElementsAre("Focus Notes", "Clear Terminal"));
    EXPECT_THAT(conflicts["Focus Notes"], ElementsAre("Clear Terminal", "Clear History"));
    EXPECT_THAT(conflicts["Rename Tab"], IsEmpty());
    EXPECT_THAT(conflicts["Close Tab"], IsEmpty());
    EXPECT_THAT(config.conflictingLabels({"\n", {M::command}}, ""), IsEmpty()); // line feed is not Return
    EXPECT_THAT(config.conflictingLabels({"\r", {M::command}}, ""), ElementsAre("Save Note (Return)"));
}

TEST(ShortcutConfigTest, WritesCompactJsonInFieldOrder)
{
    // The field order has to be written out deliberately: QJsonObject sorts its keys, so dumping
    // one would put clearHistory ahead of clearTerminal. In these raw strings \r is a backslash
    // and a letter, which is the JSON escape for Return and not the character itself.
    EXPECT_EQ(ShortcutConfig().encoded(),
              QByteArray(R"({"clearTerminal":{"key":"k","modifiers":["command"]},)"
                         R"("clearHistory":{"key":"c","modifiers":["command","shift"]},)"
                         R"("saveNoteReturn":{"key":"\r","modifiers":["command"]},)"
                         R"("saveNoteCmdS":{"key":"s","modifiers":["command"]},)"
                         R"("newTab":{"key":"t","modifiers":["command"]},)"
                         R"("closeTab":{"key":"w","modifiers":["command"]},)"
                         R"("switchLeft":{"key":"[","modifiers":["command"]},)"
                         R"("switchRight":{"key":"]","modifiers":["command"]},)"
                         R"("moveLeft":{"key":"←","modifiers":["command"]},)"
                         R"("moveRight":{"key":"→","modifiers":["command"]},)"
                         R"("moveUp":{"key":"↑","modifiers":["command"]},)"
                         R"("moveDown":{"key":"↓","modifiers":["command"]},)"
                         R"("renameTab":{"key":"r","modifiers":["command"]},)"
                         R"("toggleSidebar":{"key":"s","modifiers":["command","shift"]},)"
                         R"("focusNotes":{"key":"n","modifiers":["command","shift"]}})"));
    ShortcutConfig custom;
    // A quote and a backslash both need escaping in JSON. This binding also has two characters and
    // no modifier, which fault() would refuse, yet it comes back unchanged: decoding does not
    // apply the binding rule.
    custom.moveUp = {"\"\\", {}};
    EXPECT_EQ(ShortcutConfig::decode(custom.encoded()), custom);
    EXPECT_EQ(ShortcutConfig::fromJson(custom.toJson()), custom);
}

class ShortcutStoreTest : public AppStateTest {};

// One malformed entry discards the whole set and yields the defaults. This differs from a
// well-formed entry that breaks the binding rule, which is replaced on its own, as the next test
// shows.
TEST_F(ShortcutStoreTest, LoadIsAllOrNothing)
{
    ShortcutConfig custom;
    custom.moveUp = {"k", {M::control, M::option}};
    custom.focusNotes = {"\r", {M::control}};
    const QJsonObject good = custom.toJson();
    // Each helper edits a copy of the good set, so a case differs from it in a single place and
    // the outcome can be pinned on that difference.
    auto without = [&](const char* name) {
        QJsonObject o = good;
        o.remove(name);
        return o;
    };
    auto with = [&](const char* name, QJsonValue value) {
        QJsonObject o = good;
        o.insert(name, value);
        return o;
    };
    struct Case {
        const char* what;
        QJsonValue stored;
        bool decodes;
    };
    // The set may be stored as a JSON object or as a string holding its compact text. Unknown
    // members are ignored at both levels, but every action, key and modifier list must be present
    // with the right type, and modifier names are matched exactly, including case.
    const Case cases[] = {
        {"the set", good, true},
        {"an extra key", with("foo", 1), true},
        {"an extra member in a binding",
         with("moveUp", QJsonObject{{"key", "k"}, {"modifiers", QJsonArray{"control", "option"}}, {"x", 1}}), true},
        {"compact text", QString::fromUtf8(custom.encoded()), true},
        {"a missing action", without("focusNotes"), false},
        {"a \"cmd\" modifier", with("newTab", QJsonObject{{"key", "t"}, {"modifiers", QJsonArray{"cmd"}}}), false},
        {"a capitalised modifier", with("newTab", QJsonObject{{"key", "t"}, {"modifiers", QJsonArray{"Command"}}}),
         false},
        {"a missing key", with("newTab", QJsonObject{{"modifiers", QJsonArray{"command"}}}), false},
        {"missing modifiers", with("newTab", QJsonObject{{"key", "t"}}), false},
        {"a numeric key", with("newTab", QJsonObject{{"key", 7}, {"modifiers", QJsonArray{}}}), false},
        {"text that is not JSON", QStringLiteral("{not json"), false},
        {"a number", 42, false},
        {"a list", QJsonArray{good}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_defaults->clear();
        store({{ShortcutConfig::kDefaultsKey, c.stored}});
        EXPECT_EQ(makeState()->shortcuts().shortcutConfig(), c.decodes ? custom : ShortcutConfig());
        // Loading writes nothing.
        EXPECT_EQ(m_defaults->value(ShortcutConfig::kDefaultsKey), c.stored);
        // An undecodable value is also put in a file of its own in the config directory, while a
        // value that decodes leaves no such file. The files are deleted after each case, since a
        // leftover would satisfy the check for the next undecodable one.
        const QStringList aside = QDir(m_dir.path() + "/config").entryList({"customShortcuts.undecodable-*"});
        EXPECT_EQ(aside.isEmpty(), c.decodes);
        for (const QString& file : aside)
            QFile::remove(m_dir.path() + "/config/" + file);
    }
    // With nothing stored, the defaults are used but not written, so the key stays absent.
    m_defaults->clear();
    EXPECT_EQ(makeState()->shortcuts().shortcutConfig(), ShortcutConfig());
    EXPECT_FALSE(m_defaults->contains(ShortcutConfig::kDefaultsKey));
}

TEST_F(ShortcutStoreTest, AnInvalidBindingNeverGetsIn)
{
    // Stored by hand or by an older version: each breaks the rule.
    ShortcutConfig stored;
    // Six of these bindings break the rule. Move Up and Move Down are also changed from their
    // defaults but are valid, so they must survive the load. The rename key is an override
    // character followed by r, so it fails for having two characters, while the same override
    // alone, under Switch Left, fails as unprintable.
    stored.clearTerminal = {"k", {}};
    stored.newTab = {"", {M::command}};
    stored.closeTab = {"t", {M::command, M::command}};
    stored.renameTab = {"\u202Er", {M::command}};
    stored.switchLeft = {"\u202E", {M::command}};
    stored.focusNotes = {"a", {M::shift}};
    stored.moveUp = {"k", {M::control, M::option}};
    stored.moveDown = {"↓", {M::shift}};
    LogCapture log;
    auto state = launch({{ShortcutConfig::kDefaultsKey, stored.toJson()}});

    // Load: each falls back to its own default, the rest stays.
    ShortcutConfig loaded = stored;
    loaded.clearTerminal = ShortcutBinding::defaultClearTerminal;
    loaded.newTab = ShortcutBinding::defaultNewTab;
    loaded.closeTab = ShortcutBinding::defaultCloseTab;
    loaded.renameTab = ShortcutBinding::defaultRenameTab;
    loaded.switchLeft = ShortcutBinding::defaultSwitchLeft;
    loaded.focusNotes = ShortcutBinding::defaultFocusNotes;
    EXPECT_EQ(state->shortcuts().shortcutConfig(), loaded);
    // The lines come in the order of the settings, so Clear Terminal is last here although it is
    // the first field in the JSON. Each names the default now in use.
    EXPECT_THAT(log.messages("AppState"),
                ElementsAre("The stored shortcut for \u201CNew Tab\u201D needs exactly one key: a printable "
                            "character, Return, Tab, Escape or an arrow. Using its default \u2318T.",
                            "The stored shortcut for \u201CClose Tab\u201D lists a modifier more than once. Using "
                            "its default \u2318W.",
                            "The stored shortcut for \u201CSwitch Left\u201D has a key that is neither a printable "
                            "character nor Return, Tab, Escape or an arrow. Using its default \u2318[.",
                            "The stored shortcut for \u201CRename Tab\u201D needs exactly one key: a printable "
                            "character, Return, Tab, Escape or an arrow. Using its default \u2318R.",
                            "The stored shortcut for \u201CFocus Notes\u201D needs Super, Ctrl or Alt "
                            "(\u201Ccommand\u201D, \u201Ccontrol\u201D or \u201Coption\u201D); Shift alone goes "
                            "only with an arrow. Using its default \u21E7\u2318N.",
                            "The stored shortcut for \u201CClear Terminal\u201D needs Super, Ctrl or Alt "
                            "(\u201Ccommand\u201D, \u201Ccontrol\u201D or \u201Coption\u201D); Shift alone goes "
                            "only with an arrow. Using its default \u2318K."));

    // Set and change in place: refused, nothing announced or saved.
    QSignalSpy changed(&state->shortcuts(), &ShortcutStore::shortcutConfigChanged);
    // Drops the lines logged at launch, so that the final check sees just the three refusals.
    log.clear();
    ShortcutConfig bare;
    bare.focusNotes = {"n", {}};
    EXPECT_FALSE(state->shortcuts().setShortcutConfig(bare));
    // The callback's edit must not reach the live set when the result is refused, which the
    // comparison with the loaded set below confirms.
    EXPECT_FALSE(state->shortcuts().updateShortcutConfig([](ShortcutConfig& c) { c.moveDown = {"", {M::command}}; }));
    EXPECT_FALSE(state->shortcuts().updateShortcutConfig([](ShortcutConfig& c) {
        c.newTab = {"t", {M::command, M::command}};
    }));
    EXPECT_EQ(state->shortcuts().shortcutConfig(), loaded);
    EXPECT_EQ(changed.count(), 0);
    // The disk still holds the set as it was stored, broken bindings included: the defaults filled
    // in at launch are not written back, and a refused change does not save them either.
    EXPECT_EQ(onDisk().value(ShortcutConfig::kDefaultsKey), stored.toJson());
    EXPECT_THAT(log.messages("AppState"),
                ElementsAre("Refused a shortcut set: The shortcut for \u201CFocus Notes\u201D needs Super, Ctrl or "
                            "Alt (\u201Ccommand\u201D, \u201Ccontrol\u201D or \u201Coption\u201D); Shift alone "
                            "goes only with an arrow.",
                            ::testing::HasSubstr("\u201CMove Down\u201D needs exactly one key"),
                            ::testing::HasSubstr("\u201CNew Tab\u201D lists a modifier more than once")));
}

// Saving and announcing are decided separately. Setting a whole set saves it even when it equals
// the current one but signals only a real difference, while changing in place does both each time.
// The clock is not advanced anywhere, so a delayed save would fail the disk check.
TEST_F(ShortcutStoreTest, EverySetSavesAtOnce)
{
    store({{ShortcutConfig::kDefaultsKey, QJsonObject{{"foo", 1}}}}); // undecodable: defaults
    auto state = makeState();
    QSignalSpy changed(&state->shortcuts(), &ShortcutStore::shortcutConfigChanged);

    // The state already runs on the defaults, so there is no signal, yet the save replaces the
    // undecodable value.
    state->shortcuts().setShortcutConfig(ShortcutConfig());
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(m_defaults->value(ShortcutConfig::kDefaultsKey), ShortcutConfig().toJson());

    ShortcutConfig custom;
    custom.newTab = {"y", {M::command, M::option}};
    state->shortcuts().setShortcutConfig(custom);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(onDisk().value(ShortcutConfig::kDefaultsKey), custom.toJson());

    // An extra key stored beside the set is dropped by the next save.
    m_defaults->setValue(ShortcutConfig::kDefaultsKey, [&] {
        QJsonObject o = custom.toJson();
        o.insert("foo", 1);
        return o;
    }());
    // The empty callback changes nothing, but the save writes the set from memory over the stored
    // object, which removes the extra key.
    state->shortcuts().updateShortcutConfig([](ShortcutConfig&) {});
    EXPECT_EQ(changed.count(), 2); // in place always announces
    EXPECT_EQ(m_defaults->value(ShortcutConfig::kDefaultsKey), custom.toJson());

    state->shortcuts().updateShortcutConfig([](ShortcutConfig& c) { c.moveDown = {"j", {M::control}}; });
    EXPECT_EQ(changed.count(), 3);
    // A second state built over the same defaults reads the binding back, which shows that the
    // change was stored and not just held in memory.
    EXPECT_EQ(makeState()->shortcuts().shortcutConfig().moveDown, (ShortcutBinding{"j", {M::control}}));
}

} // namespace
} // namespace vantile
