/*
 * Decides which command gets a key when several share it. The constructor walks places() once and
 * turns the fixed commands and the config's bindings into m_commands in that list's order; the
 * lookups rely on it, since the earliest command with a key wins. runnerFor names the winner,
 * keyFor tells whether a command may claim its own key, and clashFor and clashes report overlaps
 * of rebindable commands. Keys are compared as results of bindingKeySequence, not by normalizedID.
 * Later changes to the config do not reach an object already built.
 */
#include "model/ShortcutPrecedence.h"

#include "model/BindingKeySequence.h"

#include <QString>

namespace vantile {

namespace {

using M = ShortcutModifier;

// One command of the list. With a field set, the binding comes from the config and fixed is
// ignored; with a null field, fixed is the binding.
struct Place {
    const char* label;
    ShortcutBinding ShortcutConfig::*field; // null for a fixed command
    ShortcutBinding fixed;
    // The note's saves keep their key when an imported profile gives one of
    // several characters: only the modifiers are the user's then.
    const char* fallbackKey;
    // False for a command that is left out of a clash when it merely loses its key to the binding
    // asked about.
    bool warns;
    // The pane moves up and down are taken from the key press before any
    // shortcut sees it, so the prompt jumps they shadow may keep the same
    // key without a clash: they act where the moves are rebound.
    bool takenBeforeShortcuts = false;
    bool besideEarlyMoves = false;
};

// The order that decides; see the header.
const std::vector<Place>& places()
{
    // Moving a row changes which command wins a shared key. Copy, Paste, Settings and Quit stand
    // first, so a binding cannot take their keys, while Find comes after most bindings and can
    // lose its key to them.
    static const std::vector<Place> list = {
        {ShortcutPrecedence::kCopy, nullptr, {"c", {M::command}}, nullptr, true},
        {ShortcutPrecedence::kPaste, nullptr, {"v", {M::command}}, nullptr, true},
        {ShortcutPrecedence::kSettings, nullptr, {",", {M::command}}, nullptr, true},
        {ShortcutPrecedence::kQuit, nullptr, {"q", {M::command}}, nullptr, true},
        {"New Tab", &ShortcutConfig::newTab, {}, nullptr, true},
        {"Close Tab", &ShortcutConfig::closeTab, {}, nullptr, true},
        {"Toggle Sidebar", &ShortcutConfig::toggleSidebar, {}, nullptr, true},
        {ShortcutPrecedence::kRightSidebar, nullptr, {"s", {M::command, M::option}}, nullptr, true},
        {"Focus Notes", &ShortcutConfig::focusNotes, {}, nullptr, true},
        {"Switch Left", &ShortcutConfig::switchLeft, {}, nullptr, true},
        {"Switch Right", &ShortcutConfig::switchRight, {}, nullptr, true},
        {"Move Left", &ShortcutConfig::moveLeft, {}, nullptr, true},
        {"Move Right", &ShortcutConfig::moveRight, {}, nullptr, true},
        {"Move Up", &ShortcutConfig::moveUp, {}, nullptr, true, true},
        {"Move Down", &ShortcutConfig::moveDown, {}, nullptr, true, true},
        {"Rename Tab", &ShortcutConfig::renameTab, {}, nullptr, true},
        {"Clear History", &ShortcutConfig::clearHistory, {}, nullptr, true},
        {"Clear Terminal", &ShortcutConfig::clearTerminal, {}, nullptr, true},
        {ShortcutPrecedence::kFind, nullptr, {"f", {M::command}}, nullptr, true},
        {ShortcutPrecedence::kPreviousPrompt, nullptr, {"\u2191", {M::command}}, nullptr, false, false, true},
        {ShortcutPrecedence::kNextPrompt, nullptr, {"\u2193", {M::command}}, nullptr, false, false, true},
        {"Save Note (Return)", &ShortcutConfig::saveNoteReturn, {}, "\r", true},
        {"Save Note (Cmd+S)", &ShortcutConfig::saveNoteCmdS, {}, "s", true},
    };
    return list;
}

bool warns(std::string_view label)
{
    for (const Place& place : places())
        if (label == place.label)
            return place.warns;
    return false;
}

} // namespace

ShortcutPrecedence::ShortcutPrecedence(const ShortcutConfig& config)
{
    for (const Place& place : places()) {
        // A copy, so the fallback key below does not alter the caller's config.
        ShortcutBinding binding = place.field ? config.*place.field : place.fixed;
        // Counts code points, so a character outside the 16-bit range still counts as one. An
        // empty key is replaced as well: "ab" or "" with Command in Save Note (Return) becomes
        // Return with Command.
        if (place.fallbackKey && QString::fromStdString(binding.key).toUcs4().size() != 1)
            binding.key = place.fallbackKey;
        m_commands.push_back({place.label, bindingKeySequence(binding), binding.displayString(), place.field != nullptr,
                              place.takenBeforeShortcuts, place.besideEarlyMoves});
    }
}

const ShortcutPrecedence::Command* ShortcutPrecedence::find(std::string_view label) const
{
    for (const Command& command : m_commands)
        if (command.label == label)
            return &command;
    return nullptr;
}

std::optional<std::string> ShortcutPrecedence::runnerFor(std::string_view label) const
{
    const Command* own = find(label);
    if (!own || !own->key)
        return std::nullopt;
    // The first match may be the command itself. The exception for the prompt jumps is not applied
    // here: with the default bindings, kPreviousPrompt gets "Move Up".
    for (const Command& command : m_commands)
        if (command.key == own->key)
            return command.label;
    return std::nullopt;
}

std::optional<QKeySequence> ShortcutPrecedence::keyFor(std::string_view label) const
{
    const Command* own = find(label);
    if (!own || !own->key)
        return std::nullopt;
    for (const Command& command : m_commands) {
        // Reaching the command itself means that no earlier one blocked it. Comparing addresses
        // works because find returns a pointer into m_commands.
        if (&command == own)
            return own->key;
        // An earlier holder of the key blocks this command, unless it is a pane move and this is a
        // prompt jump. By default kPreviousPrompt thus keeps Command-Up although Move Up comes
        // first.
        if (command.key == own->key && !(own->besideEarlyMoves && command.takenBeforeShortcuts))
            return std::nullopt;
    }
    return std::nullopt;
}

std::optional<ShortcutPrecedence::Clash> ShortcutPrecedence::clashFor(std::string_view label) const
{
    const Command* own = find(label);
    // Fixed commands get no clash of their own; they appear among the others of a binding that
    // shares their key.
    if (!own || !own->isBinding || !own->key)
        return std::nullopt;
    Clash clash;
    // True until the loop passes this command, which separates those that win over it from those
    // that lose to it. Move Up by default shares its key with kPreviousPrompt, but that one comes
    // later and does not warn, so no clash is reported.
    bool before = true;
    for (const Command& command : m_commands) {
        if (&command == own) {
            before = false;
            continue;
        }
        // A quiet command is named only where it takes the key from this one.
        if (command.key == own->key && (before || warns(command.label)))
            clash.others.push_back(command.label);
    }
    if (clash.others.empty())
        return std::nullopt;
    clash.runs = runnerFor(label).value_or(std::string());
    clash.display = own->display;
    return clash;
}

std::vector<std::pair<std::string, ShortcutPrecedence::Clash>> ShortcutPrecedence::clashes() const
{
    std::vector<std::pair<std::string, Clash>> result;
    // Two bindings on one key give two results, one under each label, both with the same runs. A
    // binding that shares its key with a fixed command gives one.
    for (const Command& command : m_commands)
        if (std::optional<Clash> clash = clashFor(command.label))
            result.emplace_back(command.label, std::move(*clash));
    return result;
}

} // namespace vantile
