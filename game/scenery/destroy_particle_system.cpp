/*
 * Looks up the particle system once at start, then destroys the whole object when that system
 * reports stopped.
 */
#include "game/scenery/destroy_particle_system.h"

#include "engine/core/world.h"
#include "engine/render/components.h"

namespace kv {

void DestroyParticleSystem::onStart() { ps = gameObject().getComponent<ParticleSystem>(); }

void DestroyParticleSystem::onFixedStep() {
  if (ps && ps->isStopped()) world().destroy(&gameObject());
}

}  // namespace kv
