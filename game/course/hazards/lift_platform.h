// A lift: while the ball touches it the ball rides along as its child.
#pragma once
#include "engine/core/object.h"

namespace kv {

class LiftPlatform : public Component {
  KV_COMPONENT(LiftPlatform)
 public:
  void onContactStay(const Collision& c) override;
  void onContactEnd(const Collision& c) override;
};

}  // namespace kv
