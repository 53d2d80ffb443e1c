// Plugs physics into a World: one simulation stepped at every fixed step (Time::fixedDeltaTime,
// with internal substeps, see Physics::substeps), reachable as the Physics service, and the
// collider and body classes for content files.
#pragma once
#include "engine/content/registry.h"
#include "engine/physics/physics.h"

namespace kv {

class World;

void installPhysics(World& world);
// Rigidbody, BoxCollider, SphereCollider, CapsuleCollider, MeshCollider; fields by member
// name, "material" as {"friction", "bounciness", "rollingFriction"} and "constraints" as
// {"freezePositionX", ..., "freezeRotationZ"}.
void registerPhysicsComponents(ComponentRegistry& registry);

}  // namespace kv
