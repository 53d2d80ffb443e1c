/*
 * Opens and closes a pair of doors by setting the same bool on both animators; a half that is not
 * set is skipped.
 */
#include "game/shell/doors_animation.h"

namespace kv {

void DoorsAnimation::onStart() {
  // Both halves are activated first, so they may be left inactive in the scene.
  if (leftDoor) leftDoor->gameObject().setActive(true);
  if (rightDoor) rightDoor->gameObject().setActive(true);
  openDoors();
}

void DoorsAnimation::closeDoors() {
  if (leftDoor) leftDoor->setBool("closingDoor", true);
  if (rightDoor) rightDoor->setBool("closingDoor", true);
}

void DoorsAnimation::openDoors() {
  if (rightDoor) rightDoor->setBool("closingDoor", false);
  if (leftDoor) leftDoor->setBool("closingDoor", false);
}

}  // namespace kv
