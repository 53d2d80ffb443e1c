/*
 * Alternates a live and a dead phase in an endless routine that keeps the sparks, the sound and
 * the on flag together. Both contact callbacks lead to one handler, which reads that flag to
 * decide whether a touch counts.
 */
#include "game/course/hazards/electric.h"

#include "engine/core/log.h"
#include "engine/core/prefs.h"
#include "engine/core/world.h"
#include "game/ball/player_controller.h"
#include "game/ball/round_platform.h"

namespace kv {

void Electric::onStart() {
  // Without a reference, the sparks are the surface's first child.
  if (!electricity && transform().childCount() > 0) electricity = &transform().child(0)->gameObject();
  on = false;
  round::stopFx(electricity);
  startRoutine(cycle());
}

Routine Electric::cycle() {
  for (;;) {
    round::playFx(electricity);
    if (auto e = round::tryPlay(&gameObject(), "electricSurface"); !e.empty())
      logWarn("Electrified platform (play): " + gameObject().name + " - " + e);
    on = true;
    co_await WaitSeconds{timeOn};
    round::stopFx(electricity);
    if (auto e = round::tryStop(&gameObject(), "electricSurface"); !e.empty())
      logWarn("Electrified platform (stop): " + gameObject().name + " - " + e);
    on = false;
    co_await WaitSeconds{timeOff};
  }
}

void Electric::touch(const Collision& c) {
  if (!c.gameObject || c.gameObject->name != "Player" || !on) return;
  auto* ball = c.gameObject->getComponent<PlayerController>();
  if (!ball || ball->isShield()) return;
  // Once per physics step, whichever of begin or stay reported the touch.
  double step = world().time().fixedTime;
  // Adding 0.5 before the cast rounds to the nearest step, so a quotient of 2.9999 still gives
  // step 3.
  long stepId = static_cast<long>(step / world().time().fixedDeltaTime + 0.5);
  if (stepId == lastStep_) return;
  lastStep_ = stepId;
  round::shakeCamera(world(), 4, 4, 0.5f, 0.5f);
  if (prefs().getInt("Vibrator", 1) == 1) round::vibrate(world());
  // The routine is started on the ball, not on this surface. Continued contact shakes the camera
  // again each step but does not start a second death while one is running.
  if (!ball->IsDying()) ball->startRoutine(ball->die(0));
}

}  // namespace kv
