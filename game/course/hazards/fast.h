// A speed strip: while the ball is inside its trigger it is pushed along the strip, from
// its first child toward its second.
#pragma once
#include "engine/core/object.h"

namespace kv {

class Fast : public Component {
  KV_COMPONENT(Fast)
 public:
  float magnitude = 10;
  GameObject* point1 = nullptr;
  GameObject* point2 = nullptr;
  Vec3 direction{0, 0, 1};

  void onStart() override;
  void onTriggerStay(const Collision& c) override;
};

}  // namespace kv
