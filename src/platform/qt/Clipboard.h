#pragma once

#include <QString>

#include <optional>

namespace vantile {

// The desktop clipboard with a change count, so that a caller can tell
// whether anything was copied between two points, and beside it the primary
// selection of X11 and Wayland (what a middle click pastes). The count rises
// on every write to the clipboard through here and on every clipboard change
// Qt reports, ours or another program's; the primary selection leaves it
// alone. Main thread only.
namespace Clipboard {

long changeCount();
// The clipboard's plain text; none when it holds no text.
std::optional<QString> text();
bool hasText();
// Replaces the whole clipboard with this plain text and no other format.
void setText(const QString& text);
void clear();

// The primary selection's plain text; none when it holds no text. Where the
// platform has none (a compositor without the protocol, the offscreen
// platform) the layer keeps the last selection set here, so a middle click
// still pastes what was selected in the program.
std::optional<QString> selectionText();
// Replaces the primary selection with this plain text.
void setSelectionText(const QString& text);

} // namespace Clipboard

} // namespace vantile
