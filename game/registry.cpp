/*
 * Hands one ComponentRegistry to the register function of each game area in turn, from shell to
 * replay. It adds no class itself, so an area that gains its own register function has to be
 * called from here too.
 */
#include "game/registry.h"

#include "game/ball/register.h"
#include "game/camera_controls/register.h"
#include "game/course/register.h"
#include "game/menus/register.h"
#include "game/menus/register_main_menu.h"
#include "game/replay/replay_watch_button.h"
#include "game/results/register.h"
#include "game/scenery/register.h"
#include "game/shell/register.h"
#include "game/tutorial/register.h"

namespace kv {
void registerGameComponents(ComponentRegistry& registry) {
  registerShellComponents(registry);
  registerCourseComponents(registry);
  registerSceneryComponents(registry);
  registerBallComponents(registry);
  registerCameraComponents(registry);
  registerResultsComponents(registry);
  registerMenusComponents(registry);
  registerMainMenuComponents(registry);
  registerTutorialComponents(registry);
  registerReplayComponents(registry);
}
}  // namespace kv
