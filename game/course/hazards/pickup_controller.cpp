/*
 * Each frame spins the object and eases it toward one of two targets fixed at start, while a
 * trigger contact only spawns the effects and sets a flag that the next frame acts on.
 */
#include "game/course/hazards/pickup_controller.h"

#include "engine/content/content.h"
#include "engine/core/random.h"
#include "engine/core/world.h"

namespace kv {

void PickupController::onStart() {
  startPos = transform().position();
  endPos = startPos + transform().up() * moveDistance;
  newPosition = startPos;
}

void PickupController::onFrame() {
  if (taken_) {
    world().destroy(&gameObject());
    return;
  }
  const float dt = world().time().deltaTime;
  Transform& t = transform();
  Vec3 spin = normalRotation ? Vec3(0, 45, 0) : Vec3(15, 45, 30);
  t.rotate(spin * dt * turnSpeed);
  Vec3 p = t.position();
  // The target flips half a unit early because the lerp only ever covers part of the remaining
  // way. Upright from y = 0 with moveDistance 1.25, it turns down at 0.75 and up at 0.5.
  if (p.y >= endPos.y - 0.5f)
    newPosition = startPos;
  else if (p.y <= startPos.y + 0.5f)
    newPosition = endPos;
  t.setPosition(lerp(p, newPosition, dt * random().range(initFloatingSpeed, finalFloatingSpeed)));
}

void PickupController::onTriggerEnter(const Collision& c) {
  if (taken_ || !c.gameObject || c.gameObject->tag != "Player") return;
  taken_ = true;
  Vec3 p = transform().position();
  Quat r = transform().rotation();
  for (auto& fx : itemFxs)
    if (fx) instantiate(world(), fx, p, r);
  // Removed in the next frame pass, after this step's notifications: the ball must
  // still see this trigger.
}

}  // namespace kv
