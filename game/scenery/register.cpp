/*
 * Registers the scenery components with the registry, pairing each configurable field's name with
 * its member. The name strings are separate from the C++ identifiers, so renaming a member does
 * not rename its field.
 */
#include "game/scenery/register.h"

#include "game/scenery/destroy_particle_system.h"
#include "game/scenery/orbit_rotation.h"
#include "game/scenery/orbit_system.h"
#include "game/scenery/planet_rotation.h"
#include "game/scenery/point_light.h"
#include "game/scenery/random_palette.h"
#include "game/scenery/random_planet.h"
#include "game/scenery/random_skybox.h"

namespace kv {

void registerSceneryComponents(ComponentRegistry& reg) {
  reg.add<RandomSkybox>().field("skyboxes", &RandomSkybox::skyboxes);
  reg.add<RandomPlanet>().field("position", &RandomPlanet::position).field("objs", &RandomPlanet::objs);
  reg.add<OrbitSystem>().field("satList", &OrbitSystem::satList);
  // Only the settings are listed; orbit, direction, offset and placementAxis are worked out in
  // onStart, and directions keeps its built-in table.
  reg.add<OrbitRotation>()
      .field("speed", &OrbitRotation::speed)
      .field("initDistance", &OrbitRotation::initDistance)
      .field("fixedToOrbitRotation", &OrbitRotation::fixedToOrbitRotation);
  reg.add<PlanetRotation>().field("turnSpeed", &PlanetRotation::turnSpeed);
  reg.add<RandomPalette>().field("textures", &RandomPalette::textures);
  reg.add<PointLight>()
      .field("smooth", &PointLight::smooth)
      .field("colorA", &PointLight::colorA)
      .field("colorB", &PointLight::colorB)
      .field("intensityA", &PointLight::intensityA)
      .field("intensityB", &PointLight::intensityB);
  // It has no settings, since it finds its particle system itself.
  reg.add<DestroyParticleSystem>();
}

}  // namespace kv
