/*
 * Turns a direction's text into its enum value by exact, case-sensitive comparison, so "Left" or
 * an empty text gives nullopt, which the caller has to handle apart from a real direction.
 */
#pragma once

#include <optional>
#include <string_view>

namespace vantile {

// Where a keyboard move takes the active pane.
enum class PaneFocusDirection { previous, next, left, right, up, down };

inline std::optional<PaneFocusDirection> paneFocusDirectionFromString(std::string_view text)
{
    if (text == "previous")
        return PaneFocusDirection::previous;
    if (text == "next")
        return PaneFocusDirection::next;
    if (text == "left")
        return PaneFocusDirection::left;
    if (text == "right")
        return PaneFocusDirection::right;
    if (text == "up")
        return PaneFocusDirection::up;
    if (text == "down")
        return PaneFocusDirection::down;
    return std::nullopt;
}

} // namespace vantile
