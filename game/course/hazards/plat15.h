// A dropping platform: touched by the ball it plays its "fall" animation and comes back
// two seconds after each touch.
#pragma once
#include "engine/core/object.h"
#include "engine/core/routine.h"

namespace kv {

class Plat15 : public Component {
  KV_COMPONENT(Plat15)
 public:
  GameObject* anim = nullptr;       // own animator (this object when unset)
  GameObject* animColor = nullptr;  // that of the first child when unset

  void init();
  void onStart() override;
  void onContactBegin(const Collision& c) override;

 private:
  Routine resetLater();
};

}  // namespace kv
