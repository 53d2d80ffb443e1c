/*
 * Each frame first applies or clears the inertia turn, then lets the touches override it. The
 * order matters because a release needs the previous frame's turn, which the first step may reset.
 */
#include "game/shell/cam_control_on_screen.h"

#include <algorithm>

#include "engine/core/prefs.h"
#include "engine/core/world.h"
#include "engine/input/register.h"
#include "engine/render/components.h"

namespace kv {

// onFrame uses these static copies, so a changed preference has no effect until this runs again.
void CamControlOnScreen::refreshControlSideOnTheLeft() {
  controlPadOnTheLeft = prefs().getInt("ControlSide", 1) == 1;
  isPadControl = prefs().getInt("ControlType", 1) == 1;
}

void CamControlOnScreen::onFrame() {
  // Unscaled time keeps the inertia running while the game is paused.
  float dt = world().time().unscaledDeltaTime;
  const float previous = inputDirection;
  if (_underInertia && _time < timeOfInertia) {
    inputDirection += _velocity.x;
    // With timeOfInertia 1 and a 0.02 s frame, the velocity loses 2% per frame.
    float k = std::clamp(timeOfInertia * dt, 0.f, 1.f);
    _velocity.x -= _velocity.x * k;
    _velocity.y -= _velocity.y * k;
    _time += dt;
  } else {
    _underInertia = false;
    _time = 0;
    inputDirection = 0;
  }
  const int width = Screen::width;
  const int quarter = width / 4;
  for (const Touch& t : input(world()).touches()) {
    if (t.phase == TouchPhase::Began) {
      // The newest finger takes over the tracking and cuts off any inertia.
      TouchID = t.fingerId;
      _underInertia = false;
      if (isPadControl) {
        if (controlPadOnTheLeft ? t.position.x < quarter : t.position.x > width - quarter) isPadControlZone = true;
      }
    }
    bool ended = t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled;
    if (!ended && t.fingerId == TouchID) {
      // isPadControlZone tells where the touch began, farSide where it is now. With the stick on
      // the left and a width of 1920, a finger at x 400 doesn't turn the camera even if it began
      // at 900.
      bool farSide = controlPadOnTheLeft ? t.position.x > quarter : t.position.x < width - quarter;
      if (!isPadControl || (!isPadControlZone && farSide)) inputDirection = t.deltaPosition.x * smothness;
    }
    if (ended) {
      TouchID = -1;
      isPadControlZone = false;
      _underInertia = true;
      // A lifted finger reports no movement, and the turn was reset above when no inertia
      // ran, so the release carries the last turn the finger made.
      _velocity.x = inputDirection != 0 ? inputDirection : previous;
      inputDirection = 0;
    }
  }
}

}  // namespace kv
