/*
 * Draws one template at start and instantiates it under this object; with an empty list, planet
 * stays null.
 */
#include "game/scenery/random_planet.h"

#include "engine/content/content.h"
#include "engine/core/random.h"

namespace kv {

void RandomPlanet::onStart() {
  if (objs.empty()) return;
  const TemplateRef& t = objs[static_cast<size_t>(random().range(0, static_cast<int>(objs.size())))];
  planet = instantiate(world(), t, position, Quat(1, 0, 0, 0), &transform());
}

}  // namespace kv
