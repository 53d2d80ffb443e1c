/*
 * Drives one "fall" flag on two animators together: contact with the object named Player sets it,
 * and a routine clears it through the same init() that onStart uses.
 */
#include "game/course/hazards/plat15.h"

#include "game/ball/round_platform.h"

namespace kv {

void Plat15::onStart() {
  if (!anim) anim = &gameObject();
  if (!animColor && transform().childCount() > 0) animColor = &transform().child(0)->gameObject();
  init();
}

void Plat15::init() {
  round::setBool(anim, "fall", false);
  round::setBool(animColor, "fall", false);
}

void Plat15::onContactBegin(const Collision& c) {
  if (!c.gameObject || c.gameObject->name != "Player") return;
  round::setBool(anim, "fall", true);
  round::setBool(animColor, "fall", true);
  // Touches at 0 s and 1.5 s clear the flag at 2 s and again at 3.5 s.
  startRoutine(resetLater());
}

Routine Plat15::resetLater() {
  co_await WaitSeconds{2};
  init();
}

}  // namespace kv
