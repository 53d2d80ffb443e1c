/*
 * Reparents the ball on contact, keeping a single parent change per ride.
 */
#include "game/course/hazards/lift_platform.h"

namespace kv {

void LiftPlatform::onContactStay(const Collision& c) {
  if (!c.gameObject || c.gameObject->name != "Player") return;
  Transform& ball = c.gameObject->transform();
  if (ball.parent() != &transform()) ball.setParent(&transform(), true);
}

void LiftPlatform::onContactEnd(const Collision& c) {
  if (!c.gameObject || c.gameObject->name != "Player") return;
  Transform& ball = c.gameObject->transform();
  // Lets go only if the ball is still this lift's child, leaving any other parent alone.
  if (ball.parent() == &transform()) ball.setParent(nullptr, true);
}

}  // namespace kv
