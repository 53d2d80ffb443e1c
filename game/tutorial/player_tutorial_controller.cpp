/*
 * Copies the ball's pickup count and clock every frame, then compares them with the goal. It ends
 * an exercise by pausing the ball and handing control to the tutorial's step machine.
 */
#include "game/tutorial/player_tutorial_controller.h"

#include "game/ball/player_controller.h"
#include "game/tutorial/tutorial_controller.h"

namespace kv {

void PlayerTutorialController::onStart() {
  player = getComponent<PlayerController>();
  if (!player) return;
  player->totalItems = 10;
  player->setCountText();
}

void PlayerTutorialController::onFrame() {
  if (!player) return;
  gottenItems = player->gottenItems;
  time = player->timeLeft;
  if (TutorialController::currentStep != 7) player->setTimeLeft(TutorialController::kExerciseTime);
  if (!player->paused) checkStep();
}

void PlayerTutorialController::checkStep() {
  if (!player || !tutorialController) return;
  // Success is tested first, so taking the last pickup just as the clock reaches 0 still passes
  // step 7.
  if (gottenItems == player->totalItems) {
    player->gottenItems = 0;
    player->setPaused(true);
    tutorialController->nextStep();
  } else if (TutorialController::currentStep == 7 && time <= 0) {
    player->gottenItems = 0;
    player->setTimeLeft(0);
    player->setPaused(true);
    tutorialController->repeatLastStep();
  }
}

}  // namespace kv
