// Spins a planet about its own up axis, `turnSpeed` degrees per second of game time.
#pragma once
#include "engine/core/object.h"

namespace kv {

class PlanetRotation final : public Component {
  KV_COMPONENT(PlanetRotation)
 public:
  float turnSpeed = 1;
  void onFrame() override;
};

}  // namespace kv
