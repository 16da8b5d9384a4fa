#pragma once

namespace vantile {

// Haptic feedback: this platform has none, so each call does nothing but
// count, which lets tests see that a view asked for it.
namespace Haptics {

enum class Pattern { Generic, Alignment, LevelChange };

void perform(Pattern pattern = Pattern::Generic);
// Calls since the start or the last reset.
int performedCount();
void resetCount();

} // namespace Haptics

} // namespace vantile
