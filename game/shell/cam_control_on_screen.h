// The swipe area: horizontal movement of the tracked finger turns the camera
// (inputDirection, degrees for this frame), with inertia after release. With the stick
// on screen, a swipe that begins on the stick's quarter of the screen never turns it.
#pragma once
#include "engine/core/object.h"

namespace kv {

class CamControlOnScreen final : public Component {
  KV_COMPONENT(CamControlOnScreen)
 public:
  float timeOfInertia = 1;
  float smothness = 0.05f;
  Vec3 _velocity{0, 0, 0};
  bool _underInertia = false;
  float _time = 0;
  float inputDirection = 0;
  int TouchID = -1;
  bool isPadControlZone = false;

  static inline bool isPadControl = true;
  static inline bool controlPadOnTheLeft = true;

  float getInputDirection() const { return inputDirection; }
  // Re-reads "ControlSide" (default 1) and "ControlType" (default 1).
  static void refreshControlSideOnTheLeft();

  void onStart() override { refreshControlSideOnTheLeft(); }
  void onFrame() override;
};

}  // namespace kv
