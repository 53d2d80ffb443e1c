/*
 * Changes scenes in two steps: leaveScene stores the target and starts the doors closing, and
 * onStateExit loads the target when the animator leaves the closing state. The two halves share
 * only the static levelToLoad.
 */
#include "game/shell/windows_loading.h"

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "game/shell/audio_controller.h"

namespace kv {

void WindowsLoading::onStateExit(Animator&, const std::string& state) {
  // The state can also be left before any scene was chosen; then nothing is loaded.
  if (levelToLoad.empty()) return;
  logInfo("Loading scene " + levelToLoad);
  world().loadScene(levelToLoad);
}

namespace {
Animator* doorsAnimator(World& world) {
  GameObject* doors = world.findWithTag("Doors");
  return doors ? doors->getComponent<Animator>() : nullptr;
}
}  // namespace

void setDoorsBool(World& world, const std::string& parameter, bool value) {
  Animator* a = doorsAnimator(world);
  if (!a) {
    logWarn("No doors (tag \"Doors\" with an Animator) in scene '" + world.sceneName() + "'");
    return;
  }
  a->setBool(parameter, value);
}

void leaveScene(World& world, const std::string& scene) {
  world.time().timeScale = 1;
  // The target must be stored before "closingDoor" is set, because onStateExit reads it when the
  // animation gets there.
  WindowsLoading::levelToLoad = scene;
  if (auto* audio = sceneAudio(world)) audio->TransitionTo("TotalPaused");
  if (!doorsAnimator(world)) {
    // A scene without doors could never load the next one; the player must not be stranded.
    logWarn("No doors in scene '" + world.sceneName() + "'; loading '" + scene + "' at once");
    world.loadScene(scene);
    return;
  }
  setDoorsBool(world, "closingDoor", true);
}

}  // namespace kv
