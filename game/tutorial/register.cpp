/*
 * Ties the names used in content files to the fields and methods of the tutorial's four component
 * classes. Content refers to these by string, so renaming one here breaks the scenes that use it,
 * while renaming only the C++ member does not.
 */
#include "game/tutorial/register.h"

#include "engine/ui/events.h"
#include "engine/ui/graphic.h"
#include "engine/ui/widgets.h"
#include "game/ball/player_controller.h"
#include "game/menus/pause_menu.h"
#include "game/tutorial/player_tutorial_controller.h"
#include "game/tutorial/tutorial_controller.h"
#include "game/tutorial/tutorial_panel.h"
#include "game/tutorial/tutorial_settings.h"

namespace kv {

void registerTutorialComponents(ComponentRegistry& reg) {
  using T = TutorialController;
  // Only what a scene has to supply is listed. lastStepRepeated and auxPickUpGroupStep7 are left
  // out because the controller sets them itself while it runs.
  reg.add<T>()
      .field("images", &T::images)
      .field("player", &T::player)
      .field("pauseMenu", &T::pauseMenu)
      .field("tutorialPanel", &T::tutorialPanel)
      .field("btnMap", &T::btnMap)
      .field("btnPause", &T::btnPause)
      .field("ControlBoosters", &T::ControlBoosters)
      .field("panelTime", &T::panelTime)
      .field("panelGems", &T::panelGems)
      .field("panelLives", &T::panelLives)
      .field("pickUpGroupStep1", &T::pickUpGroupStep1)
      .field("pickUpGroupStep2", &T::pickUpGroupStep2)
      .field("pickUpGroupStep5", &T::pickUpGroupStep5)
      .field("pickUpGroupStep7", &T::pickUpGroupStep7)
      .field("btnTiltSettings", &T::btnTiltSettings);
  registerMethod<T>("nextStep", &T::nextStep);
  registerMethod<T>("closeTutorialPanel", &T::closeTutorialPanel);
  // Alone of the controller's four methods this one takes an argument, so a binding to it has to
  // supply a bool.
  registerMethod<T>("activateGameControls", &T::activateGameControls);
  registerMethod<T>("repeatLastStep", &T::repeatLastStep);

  reg.add<TutorialPanel>()
      .field("textTutorial", &TutorialPanel::textTutorial)
      .field("imageTutorial", &TutorialPanel::imageTutorial);
  registerMethod<TutorialPanel>("quit", &TutorialPanel::quit);

  // The player field is not offered to content, because onStart overwrites it with the
  // PlayerController found on the same object.
  reg.add<PlayerTutorialController>().field("tutorialController", &PlayerTutorialController::tutorialController);
  registerMethod<PlayerTutorialController>("checkStep", &PlayerTutorialController::checkStep);

  using S = TutorialSettings;
  reg.add<S>()
      .field("tutorialController", &S::tutorialController)
      .field("pausePanel", &S::pausePanel)
      .field("calibrationPanel", &S::calibrationPanel)
      .field("btnCalibration", &S::btnCalibration)
      .field("btnInvert", &S::btnInvert)
      .field("music", &S::music)
      .field("sfx", &S::sfx);
  registerMethod<S>("startTutorialStep0", &S::startTutorialStep0);
  registerMethod<S>("finishTutorialStep0", &S::finishTutorialStep0);
  registerMethod<S>("tutorialStep0Success", &S::tutorialStep0Success);
}

}  // namespace kv
