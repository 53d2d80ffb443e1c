#pragma once
#include "engine/content/registry.h"
#include "engine/core/world.h"

namespace kv {

// Animator (controller, speed, unscaledTime) and CameraShake.
void registerAnimComponents(ComponentRegistry& registry);
// Adds the system that advances every active Animator in the animate phase.
void installAnim(World& world);

}  // namespace kv
