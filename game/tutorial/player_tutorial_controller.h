// Sits on the tutorial's ball and watches the exercises: once the ball holds as many
// pickups as it was asked to take, the next step's dialog opens; when the last exercise's
// clock runs out, that exercise is laid out again. The clock only runs in the last
// exercise: in the others it is held at the exercise time.
#pragma once
#include "engine/core/object.h"

namespace kv {

class PlayerController;
class TutorialController;

class PlayerTutorialController final : public Component {
  KV_COMPONENT(PlayerTutorialController)
 public:
  TutorialController* tutorialController = nullptr;
  PlayerController* player = nullptr;  // the ball on this object (found at start)
  int gottenItems = 0;
  float time = 0;

  void checkStep();

  void onStart() override;
  void onFrame() override;
};

}  // namespace kv
