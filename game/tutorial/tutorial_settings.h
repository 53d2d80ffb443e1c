// The reduced settings of the tutorial's first step, for a player on tilt control: only
// the calibration can be used (the invert button and the volume sliders are disabled);
// once the tilt has been calibrated, closing the dialog moves the tutorial on.
#pragma once
#include "engine/core/object.h"

namespace kv {

class Button;
class Slider;
class TutorialController;

class TutorialSettings final : public Component {
  KV_COMPONENT(TutorialSettings)
 public:
  TutorialController* tutorialController = nullptr;
  GameObject* pausePanel = nullptr;
  GameObject* calibrationPanel = nullptr;
  Button* btnCalibration = nullptr;
  Button* btnInvert = nullptr;
  Slider* music = nullptr;
  Slider* sfx = nullptr;
  bool tutorialStep0Control = false;  // the calibration has succeeded

  void startTutorialStep0();
  void finishTutorialStep0();
  void tutorialStep0Success();
};

}  // namespace kv
