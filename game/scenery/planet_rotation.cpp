/*
 * Adds a yaw scaled by frame time, whatever the frame rate.
 */
#include "game/scenery/planet_rotation.h"

#include "engine/core/world.h"

namespace kv {

void PlanetRotation::onFrame() { transform().rotate(Vec3(0, turnSpeed * world().time().deltaTime, 0), false); }

}  // namespace kv
