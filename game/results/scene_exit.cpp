#include "game/results/scene_exit.h"

#include "game/ball/player_controller.h"
#include "game/shell/windows_loading.h"

namespace kv {

// leaveScene loads the scene itself when there are no doors to carry the change.
void leaveSceneTo(World& world, const std::string& scene) { leaveScene(world, scene); }

bool roundIsDeveloper(World& world) {
  if (GameObject* p = world.findWithTag("Player"))
    if (auto* pc = p->getComponent<PlayerController>()) return pc->getDeveloperMode();
  return false;
}

}  // namespace kv
