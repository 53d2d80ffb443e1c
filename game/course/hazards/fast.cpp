/*
 * Fixes a push direction at the start from two marker objects, then applies it as a force during
 * trigger contact.
 */
#include "game/course/hazards/fast.h"

#include "game/ball/round_platform.h"

namespace kv {

void Fast::onStart() {
  Transform& t = transform();
  if (t.childCount() >= 2) {
    point1 = &t.child(0)->gameObject();
    point2 = &t.child(1)->gameObject();
  }
  if (point1 && point2) {
    Vec3 d = point2->transform().position() - point1->transform().position();
    // Coinciding points have no direction to normalize, so the earlier value stays.
    if (glm::dot(d, d) > 1e-12f) direction = glm::normalize(d);
  }
}

void Fast::onTriggerStay(const Collision& c) {
  if (c.gameObject && c.gameObject->name == "Player") round::addForce(*c.gameObject, direction * magnitude);
}

}  // namespace kv
