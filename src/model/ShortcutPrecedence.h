#pragma once

#include "model/ShortcutConfig.h"

#include <QKeySequence>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vantile {

// Which command a key combination runs. Qt runs none of several shortcuts
// that share one combination, so the window gives each combination to one
// command only: the first in this order, the order a user meets them in the
// window. The terminal's own copy and paste come first (it takes them before
// any shortcut), then the menus from left to right ("Vantile", "File",
// "View", "Terminal"), then the active pane's commands, then the note's. The
// others keep their action (a menu item still runs from the menu) but not the
// key while the clash lasts.
class ShortcutPrecedence {
public:
    // The fixed commands that share the order with the fifteen bindings.
    static constexpr const char* kCopy = "Copy";
    static constexpr const char* kPaste = "Paste";
    static constexpr const char* kSettings = "Settings\u2026";
    static constexpr const char* kQuit = "Quit Vantile";
    static constexpr const char* kRightSidebar = "Right Sidebar";
    static constexpr const char* kFind = "Find";
    static constexpr const char* kPreviousPrompt = "Previous Prompt";
    static constexpr const char* kNextPrompt = "Next Prompt";

    struct Command {
        std::string label; // a label of ShortcutConfig's entries, or a fixed command's
        std::optional<QKeySequence> key; // none: no key (a binding no single key types)
        std::string display; // the combination in glyphs ("⌘T")
        bool isBinding = false;
        bool takenBeforeShortcuts = false; // the pane moves up and down
        bool besideEarlyMoves = false; // the prompt jumps, which they shadow
    };
    // What the settings say about one action whose combination others have.
    struct Clash {
        std::vector<std::string> others; // every other command on it, in the order above
        std::string runs; // the one the combination runs
        std::string display;
    };

    explicit ShortcutPrecedence(const ShortcutConfig& config);

    // Every command in the order that decides.
    const std::vector<Command>& commands() const { return m_commands; }
    // The key `label`'s command gets: its own, unless a command before it
    // has the same one; none then, or when it has none. The prompt jumps keep
    // theirs beside the pane moves, which take the key before any shortcut.
    std::optional<QKeySequence> keyFor(std::string_view label) const;
    // The command that `label`'s combination runs (itself when it holds its key).
    std::optional<std::string> runnerFor(std::string_view label) const;
    // For each of the fifteen actions whose combination another command
    // has, by label. The pane's prompt jumps are left out: they are the
    // fallback of Command-Up and Command-Down, which the default pane moves
    // hold, and are named only where they take the key from a binding.
    std::vector<std::pair<std::string, Clash>> clashes() const;
    std::optional<Clash> clashFor(std::string_view label) const;

private:
    const Command* find(std::string_view label) const;

    std::vector<Command> m_commands;
};

} // namespace vantile
