// A satellite circling the object it is parented to. When it starts it moves beside its
// planet along one of the three axes, just outside the planet's mesh (1.1 to 2 times its
// local half-extent), and picks an orbit axis square to that placement; every frame it
// turns about the planet's centre by `speed` degrees per second of game time. With
// `fixedToOrbitRotation` it sits beside the planet (along x or z) and orbits the vertical.
#pragma once
#include <vector>

#include "engine/core/object.h"

namespace kv {

class OrbitRotation final : public Component {
  KV_COMPONENT(OrbitRotation)
 public:
  float speed = 10;
  float initDistance = 1;
  bool fixedToOrbitRotation = false;
  // Runtime
  GameObject* orbit = nullptr;
  Vec3 direction{0, 1, 0};
  std::vector<Vec3> directions{{0, 0, 1}, {0, 0, -1}, {0, 1, 0}, {0, -1, 0}, {1, 0, 0}, {-1, 0, 0}};
  float offset = 0;
  int placementAxis = 0;  // k of the placement: 1 along x, 2 along z, 3 along y

  void onStart() override;
  void onFrame() override;
};

}  // namespace kv
