// An electrified surface: it switches on for timeOn seconds and off for timeOff, and a
// ball without a shield touching it while it is live is electrocuted.
#pragma once
#include "engine/core/object.h"
#include "engine/core/routine.h"

namespace kv {

class Electric : public Component {
  KV_COMPONENT(Electric)
 public:
  GameObject* electricity = nullptr;  // the sparks effect
  float timeOn = 2;
  float timeOff = 2;
  bool on = false;

  void onStart() override;
  void onContactBegin(const Collision& c) override { touch(c); }
  void onContactStay(const Collision& c) override { touch(c); }

 private:
  Routine cycle();
  void touch(const Collision& c);
  long lastStep_ = -1;
};

}  // namespace kv
