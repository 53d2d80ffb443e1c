/*
 * Halts the object's animator by setting its speed to 0 when a Player-tagged object with an active
 * shield makes contact, and lets a routine set it back to 1.
 */
#include "game/course/hazards/push_platform.h"

#include "game/ball/player_controller.h"
#include "game/ball/round_platform.h"

namespace kv {

// Without a parent, the sound is played on this object.
void PushPlatform::playSound(const std::string& sound) {
  Transform* p = transform().parent();
  round::play(p ? &p->gameObject() : &gameObject(), sound);
}

void PushPlatform::onContactBegin(const Collision& c) {
  if (!c.gameObject || c.gameObject->tag != "Player") return;
  auto* ball = c.gameObject->getComponent<PlayerController>();
  if (!ball || !ball->isShield()) return;
  round::setAnimatorSpeed(&gameObject(), 0);
  frozen_ = true;
  startRoutine(unfreeze());
}

Routine PushPlatform::unfreeze() {
  co_await WaitSeconds{5};
  round::setAnimatorSpeed(&gameObject(), 1);
  frozen_ = false;
}

}  // namespace kv
