#include "model/ShortcutPrecedence.h"

#include <gmock/gmock.h>

#include <functional>

namespace vantile {
namespace {

using M = ShortcutModifier;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Every command of the default set holds its own key, except the prompt
// jumps' Super+Up and Super+Down, which the pane moves take before any
// shortcut and which therefore still act where the moves are rebound.
TEST(ShortcutPrecedenceTest, TheDefaultsGiveEveryCommandItsKeyAndClashNowhere)
{
    const ShortcutPrecedence precedence{ShortcutConfig{}};
    for (const ShortcutPrecedence::Command& command : precedence.commands()) {
        SCOPED_TRACE(command.label);
        ASSERT_TRUE(command.key.has_value());
        EXPECT_EQ(precedence.keyFor(command.label), command.key);
    }
    EXPECT_EQ(precedence.runnerFor(ShortcutPrecedence::kPreviousPrompt), "Move Up");
    EXPECT_EQ(precedence.keyFor("Clear History"), QKeySequence(Qt::META | Qt::SHIFT | Qt::Key_C));
    EXPECT_THAT(precedence.clashes(), IsEmpty());
}

// A combination shared by several commands runs the first in the window's
// order (copy and paste, the menus from left to right, the pane, the note);
// the others lose the key while the clash lasts and the settings name them
// all and the one that runs.
TEST(ShortcutPrecedenceTest, ASharedCombinationGoesToTheFirstInTheMenusOrder)
{
    struct Case {
        const char* what;
        std::function<void(ShortcutConfig&)> change;
        const char* label; // the action looked at
        const char* runs; // what its combination runs
        std::vector<std::string> others; // what its settings row names
        bool keyless = false; // the loser keeps no key
    };
    const ShortcutBinding superT{"t", {M::command}};
    const std::vector<Case> cases = {
        {"a later menu item loses to New Tab",
         [&](ShortcutConfig& c) { c.switchLeft = superT; },
         "Switch Left",
         "New Tab",
         {"New Tab"},
         true},
        {"New Tab keeps it", [&](ShortcutConfig& c) { c.switchLeft = superT; }, "New Tab", "New Tab", {"Switch Left"}},
        {"the View menu comes before the Terminal menu, whatever the settings' order",
         [](ShortcutConfig& c) { c.renameTab = ShortcutBinding::defaultFocusNotes; },
         "Rename Tab",
         "Focus Notes",
         {"Focus Notes"},
         true},
        {"a menu item comes before the pane's clear",
         [](ShortcutConfig& c) { c.clearTerminal = ShortcutBinding::defaultCloseTab; },
         "Clear Terminal",
         "Close Tab",
         {"Close Tab"},
         true},
        {"the pane comes before the note",
         [](ShortcutConfig& c) { c.saveNoteCmdS = ShortcutBinding::defaultClearTerminal; },
         "Save Note (Cmd+S)",
         "Clear Terminal",
         {"Clear Terminal"},
         true},
        {"the terminal's copy comes first",
         [](ShortcutConfig& c) {
             c.newTab = ShortcutBinding{"c", {M::command}};
         },
         "New Tab",
         ShortcutPrecedence::kCopy,
         {ShortcutPrecedence::kCopy},
         true},
        {"Quit keeps Super+Q",
         [](ShortcutConfig& c) {
             c.closeTab = ShortcutBinding{"q", {M::command}};
         },
         "Close Tab",
         ShortcutPrecedence::kQuit,
         {ShortcutPrecedence::kQuit},
         true},
        {"a binding takes Find's key and says so",
         [](ShortcutConfig& c) {
             c.renameTab = ShortcutBinding{"f", {M::command}};
         },
         "Rename Tab",
         "Rename Tab",
         {ShortcutPrecedence::kFind}},
        {"a prompt jump is named where it takes the key",
         [](ShortcutConfig& c) { c.saveNoteReturn = ShortcutBinding::defaultMoveUp; },
         "Save Note (Return)",
         "Move Up",
         {"Move Up", ShortcutPrecedence::kPreviousPrompt},
         true},
        {"one the binding takes is not named",
         [](ShortcutConfig& c) {
             c.renameTab = ShortcutBinding{"\u2193", {M::command}};
         },
         "Rename Tab",
         "Move Down",
         {"Move Down"},
         true},
        {"the key, not the spelling, decides: an upper-case letter and a repeated modifier",
         [](ShortcutConfig& c) {
             c.closeTab = ShortcutBinding{"T", {M::command, M::command}};
         },
         "Close Tab",
         "New Tab",
         {"New Tab"},
         true},
        {"three on one combination",
         [&](ShortcutConfig& c) {
             c.renameTab = superT;
             c.clearHistory = superT;
         },
         "Clear History",
         "New Tab",
         {"New Tab", "Rename Tab"},
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ShortcutConfig config;
        c.change(config);
        const ShortcutPrecedence precedence(config);
        EXPECT_EQ(precedence.runnerFor(c.label), c.runs);
        EXPECT_EQ(precedence.keyFor(c.label).has_value(), !c.keyless);
        const auto clash = precedence.clashFor(c.label);
        ASSERT_TRUE(clash.has_value());
        EXPECT_EQ(clash->others, c.others);
        EXPECT_EQ(clash->runs, c.runs);
        // Exactly one shortcut on the combination keeps the key (the prompt
        // jumps beside the moves aside): Qt runs none of two.
        std::optional<QKeySequence> shared;
        for (const ShortcutPrecedence::Command& command : precedence.commands())
            if (command.label == c.label)
                shared = command.key;
        int holders = 0;
        for (const ShortcutPrecedence::Command& command : precedence.commands())
            if (command.key == shared && !command.besideEarlyMoves && precedence.keyFor(command.label))
                ++holders;
        EXPECT_EQ(holders, 1);
    }
}

TEST(ShortcutPrecedenceTest, KeysNoSingleKeyTypesClashWithNothingAndTheNoteKeepsItsFallback)
{
    ShortcutConfig config;
    config.newTab = ShortcutBinding{"tt", {M::command}};
    config.closeTab = ShortcutBinding{"tt", {M::command}};
    config.saveNoteCmdS = ShortcutBinding{"ss", {M::command, M::shift}};
    const ShortcutPrecedence precedence(config);
    EXPECT_FALSE(precedence.keyFor("New Tab"));
    EXPECT_FALSE(precedence.clashFor("New Tab"));
    // The note saves on its own key with the user's modifiers: here that is
    // Toggle Sidebar's, which comes first.
    EXPECT_EQ(precedence.runnerFor("Save Note (Cmd+S)"), "Toggle Sidebar");
    EXPECT_THAT(precedence.clashFor("Toggle Sidebar")->others, ElementsAre("Save Note (Cmd+S)"));
}

} // namespace
} // namespace vantile
