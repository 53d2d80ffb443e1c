/*
 * Draws one sky index at start and copies that sky to the Skybox beside each camera and to this
 * object's own; an empty list leaves everything as it was.
 */
#include "game/scenery/random_skybox.h"

#include "engine/core/random.h"
#include "engine/core/world.h"
#include "engine/render/components.h"

namespace kv {

void RandomSkybox::onStart() {
  if (skyboxes.empty()) return;
  chosen = random().range(0, static_cast<int>(skyboxes.size()));
  const SkyMaterial& sky = skyboxes[static_cast<size_t>(chosen)];
  for (Camera* cam : world().findObjectsOfType<Camera>(true))
    if (auto* s = cam->gameObject().getComponent<Skybox>()) s->material = sky;
  if (auto* own = gameObject().getComponent<Skybox>()) own->material = sky;
}

}  // namespace kv
