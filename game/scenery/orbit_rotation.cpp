/*
 * Places a satellite beside its parent once at start, then turns it about the parent's current
 * position every frame. Without a parent it logs a warning and never moves.
 */
#include "game/scenery/orbit_rotation.h"

#include "engine/core/log.h"
#include "engine/core/mesh.h"
#include "engine/core/random.h"
#include "engine/core/world.h"

namespace kv {

void OrbitRotation::onStart() {
  Transform* parent = transform().parent();
  orbit = parent ? &parent->gameObject() : nullptr;
  if (!orbit) {
    logWarn("OrbitRotation on '" + gameObject().name + "' has no planet to orbit");
    return;
  }
  Vec3 m(0);
  if (auto* f = orbit->getComponentInChildren<MeshFilter>(true); f && f->mesh) {
    Bounds b = f->mesh->bounds();
    // The centre plus half the size is the upper corner of the mesh bounds, in the mesh's own
    // units.
    m = b.center() + b.size() * 0.5f;
  }
  // The upper bound is exclusive, so a fixed satellite draws 1 or 2 and never 3, which would put
  // it on the vertical it circles.
  placementAxis = fixedToOrbitRotation ? random().range(1, 3) : random().range(1, 4);
  const Vec3 p = orbit->transform().position();
  Vec3 newPos = p, euler(0);
  std::vector<Vec3> kept;
  // Keeps the directions with no part along the placement axis, four of the default six; turning
  // about the placement axis itself would leave the satellite in place.
  auto keep = [&](auto pred) {
    for (const Vec3& d : directions)
      if (pred(d)) kept.push_back(d);
  };
  switch (placementAxis) {
    case 1:
      offset = random().range(1.1f * m.x, 2 * m.x);
      newPos = Vec3((p.x + offset) * initDistance, p.y, p.z);
      keep([](const Vec3& d) { return d.x == 0; });
      euler = Vec3(0, 0, -90);
      break;
    case 2:
      offset = random().range(1.1f * m.z, 2 * m.z);
      newPos = Vec3(p.x, p.y, (p.z + offset) * initDistance);
      keep([](const Vec3& d) { return d.z == 0; });
      euler = Vec3(90, 0, 0);
      break;
    default:
      offset = random().range(1.1f * m.y, 2 * m.y);
      newPos = Vec3(p.x, (p.y + offset) * initDistance, p.z);
      keep([](const Vec3& d) { return d.y == 0; });
      break;
  }
  transform().setPosition(newPos);
  transform().setEulerAngles(euler);
  if (fixedToOrbitRotation) direction = Vec3(0, 1, 0);
  else if (!kept.empty()) direction = kept[static_cast<size_t>(random().range(0, static_cast<int>(kept.size())))];
}

void OrbitRotation::onFrame() {
  if (!orbit) return;
  transform().rotateAround(orbit->transform().position(), direction, speed * world().time().deltaTime);
}

}  // namespace kv
