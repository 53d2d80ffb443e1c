// Put on a disappearing tile so the tiles' controller learns the ball stood on it.
#pragma once
#include "engine/core/object.h"

namespace kv {

class PlayerCollisionDetection : public Component {
  KV_COMPONENT(PlayerCollisionDetection)
 public:
  bool activatedAndTouched = false;
  void setActivatedAndTouched(bool v) { activatedAndTouched = v; }
  bool getActivatedAndTouched() const { return activatedAndTouched; }
  void onContactStay(const Collision& c) override {
    if (c.gameObject && !c.gameObject->destroyed() && c.gameObject->tag == "Player") activatedAndTouched = true;
  }
};

// A marker on the shield's visual; it has no behaviour.
class ShieldController : public Component {
  KV_COMPONENT(ShieldController)
};

}  // namespace kv
