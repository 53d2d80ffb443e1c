/*
 * Answers questions about one course piece by looking up its connectors, mesh bounds and collider
 * afresh on each call.
 */
#include "game/course/module.h"

#include "engine/physics/physics.h"
#include "game/course/module_connector.h"

namespace kv {

std::vector<ModuleConnector*> Module::GetExits() { return gameObject().getComponentsInChildren<ModuleConnector>(false); }

Bounds Module::meshBounds() const {
  Bounds b;
  if (!meshLocalBounds(gameObject(), b)) return Bounds{};
  return b;
}

Collider* Module::collisionShape() const { return gameObject().getComponent<Collider>(); }

}  // namespace kv
