// Leaving a round scene the one way the game does it: normal time, the next scene's
// name, the audio's scene-change snapshot, then the doors close and their animation
// loads the scene. Without doors that can carry the change (a bare test scene) the
// scene is requested directly, so a round can never strand the player.
#pragma once
#include <string>

#include "engine/core/world.h"
#include "game/shell/windows_loading.h"

namespace kv {

void leaveSceneTo(World& world, const std::string& scene);
// Shorthand for the "Player" object's PlayerController getDeveloperMode(), false without one.
bool roundIsDeveloper(World& world);

}  // namespace kv
