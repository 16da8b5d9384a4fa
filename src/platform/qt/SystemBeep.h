#pragma once

#include <functional>

namespace vantile::SystemBeep {

// Sounds the system beep (refused actions, input the shell would not take).
void beep();

// Tests count beeps instead of hearing them; an empty handler restores the bell.
void setHandler(std::function<void()> handler);

} // namespace vantile::SystemBeep
