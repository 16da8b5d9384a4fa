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

TEST(ShortcutBindingTest, DisplayStringAndNormalizedID)
{
    struct Case {
        ShortcutBinding binding;
        const char* display;
        const char* id;
    };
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

TEST(ShortcutBindingTest, EventModifiersGoThroughTheKeyMapping)
{
    EXPECT_EQ(ShortcutBinding::defaultFocusNotes.eventModifiers(), Qt::MetaModifier | Qt::ShiftModifier);
    EXPECT_EQ((ShortcutBinding{"x", {M::option, M::control, M::option}}.eventModifiers()),
              Qt::AltModifier | Qt::ControlModifier);
    EXPECT_EQ((ShortcutBinding{"x", {}}.eventModifiers()), Qt::KeyboardModifiers());
}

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
    config.newTab = {"s", {M::command}};
    EXPECT_THAT(config.conflictingLabels(config.newTab, "New Tab"), ElementsAre("Save Note (Cmd+S)"));
    auto conflicts = config.allConflicts();
    EXPECT_THAT(conflicts["New Tab"], ElementsAre("Save Note (Cmd+S)"));
    EXPECT_THAT(conflicts["Save Note (Cmd+S)"], ElementsAre("New Tab"));
    EXPECT_THAT(conflicts["Toggle Sidebar"], IsEmpty());

    // Same modifiers in another order clash; a different case or a doubled
    // modifier does not; three sharing one binding each list the other two.
    config.clearTerminal = {"c", {M::shift, M::command}};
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
    custom.moveUp = {"\"\\", {}};
    EXPECT_EQ(ShortcutConfig::decode(custom.encoded()), custom);
    EXPECT_EQ(ShortcutConfig::fromJson(custom.toJson()), custom);
}

class ShortcutStoreTest : public AppStateTest {};

TEST_F(ShortcutStoreTest, LoadIsAllOrNothing)
{
    ShortcutConfig custom;
    custom.moveUp = {"k", {M::control, M::option}};
    custom.focusNotes = {"\r", {M::control}};
    const QJsonObject good = custom.toJson();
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
        const QStringList aside = QDir(m_dir.path() + "/config").entryList({"customShortcuts.undecodable-*"});
        EXPECT_EQ(aside.isEmpty(), c.decodes);
        for (const QString& file : aside)
            QFile::remove(m_dir.path() + "/config/" + file);
    }
    m_defaults->clear();
    EXPECT_EQ(makeState()->shortcuts().shortcutConfig(), ShortcutConfig());
    EXPECT_FALSE(m_defaults->contains(ShortcutConfig::kDefaultsKey));
}

TEST_F(ShortcutStoreTest, ABindingWithoutKeyOrModifierNeverGetsIn)
{
    ShortcutConfig stored;
    stored.clearTerminal = {"k", {}};
    stored.newTab = {"", {M::command}};
    stored.moveUp = {"k", {M::control, M::option}};
    LogCapture log;
    auto state = launch({{ShortcutConfig::kDefaultsKey, stored.toJson()}});

    // Load: each bare one falls back to its own default, the rest stays.
    ShortcutConfig loaded = stored;
    loaded.clearTerminal = ShortcutBinding::defaultClearTerminal;
    loaded.newTab = ShortcutBinding::defaultNewTab;
    EXPECT_EQ(state->shortcuts().shortcutConfig(), loaded);
    const std::vector<std::string> lines = log.messages("AppState");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0],
              "The stored shortcut for \u201CNew Tab\u201D has no key or no modifier; using its default "
              "\u2318T");
    EXPECT_NE(lines[1].find("\u201CClear Terminal\u201D"), std::string::npos);

    // Set and change in place: refused, nothing announced or saved.
    QSignalSpy changed(&state->shortcuts(), &ShortcutStore::shortcutConfigChanged);
    log.clear();
    ShortcutConfig bare;
    bare.focusNotes = {"n", {}};
    EXPECT_FALSE(state->shortcuts().setShortcutConfig(bare));
    EXPECT_FALSE(state->shortcuts().updateShortcutConfig([](ShortcutConfig& c) { c.moveDown = {"", {M::command}}; }));
    EXPECT_EQ(state->shortcuts().shortcutConfig(), loaded);
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(onDisk().value(ShortcutConfig::kDefaultsKey), stored.toJson());
    ASSERT_EQ(log.messages("AppState").size(), 2u);
    EXPECT_EQ(log.messages("AppState")[0],
              "Refused a shortcut set: The shortcut for \u201CFocus Notes\u201D needs a key and at least one "
              "modifier.");
}

TEST_F(ShortcutStoreTest, EverySetSavesAtOnce)
{
    store({{ShortcutConfig::kDefaultsKey, QJsonObject{{"foo", 1}}}}); // undecodable: defaults
    auto state = makeState();
    QSignalSpy changed(&state->shortcuts(), &ShortcutStore::shortcutConfigChanged);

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
    state->shortcuts().updateShortcutConfig([](ShortcutConfig&) {});
    EXPECT_EQ(changed.count(), 2); // in place always announces
    EXPECT_EQ(m_defaults->value(ShortcutConfig::kDefaultsKey), custom.toJson());

    state->shortcuts().updateShortcutConfig([](ShortcutConfig& c) { c.moveDown = {"j", {M::control}}; });
    EXPECT_EQ(changed.count(), 3);
    EXPECT_EQ(makeState()->shortcuts().shortcutConfig().moveDown, (ShortcutBinding{"j", {M::control}}));
}

} // namespace
} // namespace vantile
