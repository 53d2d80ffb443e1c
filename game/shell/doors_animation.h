// Drives the two door halves, each with its own Animator and bool "closingDoor". The
// doors start open or opening; closeDoors/openDoors are bound to UI or animation events.
#pragma once
#include "engine/anim/animator.h"
#include "engine/core/object.h"

namespace kv {

class DoorsAnimation final : public Component {
  KV_COMPONENT(DoorsAnimation)
 public:
  Animator* leftDoor = nullptr;
  Animator* rightDoor = nullptr;

  void onStart() override;
  void closeDoors();
  void openDoors();
};

}  // namespace kv
