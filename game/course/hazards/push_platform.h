// A pusher whose motion is an animation. A shielded ball that touches it freezes it for
// five seconds (each touch starts its own timer; the first to end restarts it).
#pragma once
#include <string>

#include "engine/core/object.h"
#include "engine/core/routine.h"

namespace kv {

class PushPlatform : public Component {
  KV_COMPONENT(PushPlatform)
 public:
  // Called by the pusher animation's events; plays through the parent's sound bank.
  void playSound(const std::string& sound);
  bool isFrozen() const { return frozen_; }

  void onContactBegin(const Collision& c) override;

 private:
  Routine unfreeze();
  bool frozen_ = false;
};

}  // namespace kv
