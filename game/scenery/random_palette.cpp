/*
 * Draws one texture name at start and writes it to this object's renderer; an empty palette
 * changes nothing, and a missing renderer only logs a warning.
 */
#include "game/scenery/random_palette.h"

#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/render/components.h"

namespace kv {

void RandomPalette::onStart() {
  if (textures.empty()) return;
  auto* r = gameObject().getComponent<MeshRenderer>();
  if (!r) {
    logWarn("RandomPalette on '" + gameObject().name + "' has no renderer to dress");
    return;
  }
  r->material.texture = textures[static_cast<size_t>(random().range(0, static_cast<int>(textures.size())))];
}

}  // namespace kv
