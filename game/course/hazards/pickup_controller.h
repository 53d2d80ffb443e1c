// A floating pickup (gem, coin, time, crystal): it spins, bobs between its start and a
// point above it, and when the ball enters its trigger it leaves its effects behind and
// removes itself.
#pragma once
#include <vector>

#include "engine/content/registry.h"
#include "engine/core/object.h"

namespace kv {

class PickupController : public Component {
  KV_COMPONENT(PickupController)
 public:
  float turnSpeed = 1;
  float moveDistance = 1.25f;
  float initFloatingSpeed = 0.2f;
  float finalFloatingSpeed = 0.3f;
  bool normalRotation = false;
  std::vector<TemplateRef> itemFxs;

  void onStart() override;
  void onFrame() override;
  void onTriggerEnter(const Collision& c) override;

 private:
  Vec3 startPos{0, 0, 0}, endPos{0, 0, 0}, newPosition{0, 0, 0};
  bool taken_ = false;
};

// A marker on coin pickups; it has no behaviour.
class CoinController : public Component {
  KV_COMPONENT(CoinController)
};

}  // namespace kv
