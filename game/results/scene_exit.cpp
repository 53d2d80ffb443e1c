#include "game/results/scene_exit.h"

#include "engine/anim/animator.h"
#include "game/ball/player_controller.h"
#include "game/shell/windows_loading.h"

namespace kv {

void leaveSceneTo(World& world, const std::string& scene) {
  leaveScene(world, scene);
  GameObject* doors = world.findWithTag("Doors");
  if (!doors || !doors->getComponent<Animator>()) world.loadScene(scene);
}

bool roundIsDeveloper(World& world) {
  if (GameObject* p = world.findWithTag("Player"))
    if (auto* pc = p->getComponent<PlayerController>()) return pc->getDeveloperMode();
  return false;
}

}  // namespace kv
