// The tutorial's step machine. Each step shows the dialog with its text and picture;
// closing the dialog either starts the step's exercise (a group of pickups to collect,
// watched by PlayerTutorialController on the ball) or moves on to the next text. The
// last exercise runs against the clock and is laid out afresh each time it is failed;
// closing the final text leads into a first round through the doors.
//
// Steps: 0 and 1 two pickups each (the camera fixed, then free), 2 and 3 texts, 4 three
// pickups, 5 and 6 texts, 7 five pickups in 30 s with every control (text 9 when it is
// repeated), 8 on to the round.
#pragma once
#include <string>
#include <vector>

#include "engine/content/registry.h"
#include "engine/core/object.h"

namespace kv {

class PauseMenu;
class PlayerController;
class TutorialPanel;

class TutorialController final : public Component {
  KV_COMPONENT(TutorialController)
 public:
  // The step being shown or played; -1 before the first. Class-wide: the ball's watcher
  // and the tilt settings read it. Reset whenever the tutorial scene is made.
  static inline int currentStep = -1;
  // The exercise time and the pickups of each exercise.
  static constexpr float kExerciseTime = 30;

  // One picture (a sprite name) for each text index 0-9.
  std::vector<std::string> images;
  PlayerController* player = nullptr;
  PauseMenu* pauseMenu = nullptr;
  TutorialPanel* tutorialPanel = nullptr;
  GameObject *btnMap = nullptr, *btnPause = nullptr, *ControlBoosters = nullptr;
  GameObject *panelTime = nullptr, *panelGems = nullptr, *panelLives = nullptr;
  GameObject *pickUpGroupStep1 = nullptr, *pickUpGroupStep2 = nullptr, *pickUpGroupStep5 = nullptr;
  // The last exercise's pickups: a template, copied afresh for every attempt.
  TemplateRef pickUpGroupStep7;
  GameObject* auxPickUpGroupStep7 = nullptr;
  // Optional: the dialog's button that opens the tilt settings; shown only in step 0 to
  // a player on tilt control, who calibrates there.
  GameObject* btnTiltSettings = nullptr;
  bool lastStepRepeated = false;

  void nextStep();
  void closeTutorialPanel();
  void activateGameControls(bool value);
  void repeatLastStep();
  // What the current exercise shows of the round's controls, put back over whatever the
  // round's control layer showed (after the quit question is answered "no").
  void showStepControls();
  // The text index the current step shows (9 for a repeated step 7).
  int textIndex() const;

  void onCreate() override;
  void onStart() override;
  void onFrame() override;

 private:
  std::string stepText(int k);
  int shownFor_ = -1;  // the control kind the shown text was written for
};

}  // namespace kv
