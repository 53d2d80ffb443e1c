/*
 * Instantiates each set template and parents the copy while keeping its world position; empty
 * references are skipped.
 */
#include "game/scenery/orbit_system.h"

#include "engine/content/content.h"

namespace kv {

void OrbitSystem::onStart() {
  for (const TemplateRef& t : satList) {
    if (!t) continue;
    GameObject* sat = instantiate(world(), t);
    if (sat) sat->transform().setParent(&transform(), true);
  }
}

}  // namespace kv
