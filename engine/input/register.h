// Puts the Input service into a World. Install it before the UI so pointer routing sees
// this frame's touches.
#pragma once
#include "engine/core/world.h"
#include "engine/input/input.h"

namespace kv {

// windowed: SDL events are polled in pollInput (SDL_QUIT calls world.requestQuit(0)) and
// scripted input is mixed in; headless: scripted input only.
void installInput(World& world, bool windowed);
// The World's Input (installs a headless one on first use when none was installed).
Input& input(World& world);

}  // namespace kv
