#pragma once

#include <QString>

#include <optional>

namespace vantile {

// The desktop clipboard (not the X11 primary selection) with a change count,
// so that a caller can tell whether anything was copied between two points.
// The count rises on every write through here and on every change Qt reports,
// ours or another program's. Main thread only.
namespace Pasteboard {

long changeCount();
// The clipboard's plain text; none when it holds no text.
std::optional<QString> string();
bool hasString();
// Replaces the whole clipboard with this plain text and no other format.
void setString(const QString& text);
void clear();

} // namespace Pasteboard

} // namespace vantile
