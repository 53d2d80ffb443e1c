#include "app/autoplay/tutorial_player.h"

#include <cstdio>
#include <cstdlib>

#include "engine/core/world.h"
#include "game/ball/player_controller.h"
#include "game/camera_controls/camera_controller.h"
#include "game/menus/pause_menu.h"
#include "game/tutorial/tutorial_controller.h"
#include "game/tutorial/tutorial_panel.h"

namespace kv::app::autoplay {
namespace {
constexpr long kReadFrames = 90;          // a second and a half to read a dialog
constexpr long kRetryFrames = 60;         // a press that changed nothing is tried again
constexpr long kExerciseFrames = 60 * 90;  // an exercise that takes longer has gone wrong
}  // namespace

TutorialPlayer::State TutorialPlayer::step(long frame) {
  if (w_.sceneLoadPending()) return State::Playing;
  const std::string scene = w_.sceneName();
  if (scene == "MiniGame") return closedLast_ ? State::Done : fail("the round began before the tutorial ended");
  if (scene != "Tutorial") return fail("the tutorial left for " + scene);
  auto* tc = w_.findObjectOfType<TutorialController>(true);
  GameObject* p = w_.findWithTag("Player");
  view_.ball = p ? p->getComponent<PlayerController>() : nullptr;
  view_.menu = w_.findObjectOfType<PauseMenu>(true);
  view_.cam = w_.findObjectOfType<CameraController>(true);
  view_.camLeft = w_.find("CamLeftButton", true);
  view_.camRight = w_.find("CamRightButton", true);
  if (!tc || !tc->tutorialPanel || !view_.ball || !view_.menu) return State::Playing;
  if (closedLast_) return State::Playing;  // the doors are closing on the way to the round
  const int now = TutorialController::currentStep;

  if (tc->tutorialPanel->gameObject().activeInHierarchy()) {
    if (inExercise_) {
      inExercise_ = false;
      driver_.releaseAll();
      if (now == 7 && tc->lastStepRepeated && letClockRunOut_) {
        letClockRunOut_ = false;
        ++repeats;
      }
    }
    if (dialogStep_ != now * 10 + tc->textIndex()) {
      dialogStep_ = now * 10 + tc->textIndex();
      dialogFrom_ = frame;
      texts.push_back(tc->textIndex());
      if (trace_) std::fprintf(stderr, "tutorial: step %d shows text %d at frame %ld\n", now, tc->textIndex(), frame);
    }
    if (frame - dialogFrom_ < kReadFrames) return State::Playing;
    GameObject* next = tc->tutorialPanel->gameObject().transform().find("Box/Next")
                           ? &tc->tutorialPanel->gameObject().transform().find("Box/Next")->gameObject()
                           : nullptr;
    if (!next) return fail("the tutorial dialog has no Next button");
    // One press per dialog: the next dialog may come up under the same button, and a
    // second tap before it is read would skip it. A press that went nowhere is repeated.
    if (pressedFor_ == dialogStep_ && frame - pressedAt_ < kRetryFrames) return State::Playing;
    if (nav_.pressable(next)) {
      nav_.tap(next);
      pressedFor_ = dialogStep_;
      pressedAt_ = frame;
      if (now == 8) closedLast_ = true;
    }
    return State::Playing;
  }

  if (view_.ball->isPaused()) return State::Playing;  // between a dialog and its exercise
  if (!inExercise_) {
    inExercise_ = true;
    ++exercises;
    exerciseFrom_ = frame;
    if (trace_) std::fprintf(stderr, "tutorial: exercise of step %d begins at frame %ld\n", now, frame);
    if (!learned_) {
      driver_.learnCourse();
      learned_ = true;
    }
    driver_.startRound(view_, frame);
  }
  if (frame - exerciseFrom_ > kExerciseFrames)
    return fail("exercise of step " + std::to_string(now) + " did not end (" +
                std::to_string(view_.ball->getGottenItems()) + " of " + std::to_string(view_.ball->getItemsToTake()) +
                " taken)");
  if (now == 7 && letClockRunOut_) {
    driver_.releaseAll();  // hands off: this attempt is meant to run out of time
    return State::Playing;
  }
  driver_.drive(view_, frame);
  return State::Playing;
}

}  // namespace kv::app::autoplay
