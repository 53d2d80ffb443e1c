/*
 * Holds the settings dialog to calibration during tutorial step 0, then unlocks the other controls
 * and advances the tutorial. The calls run as startTutorialStep0, tutorialStep0Success,
 * finishTutorialStep0.
 */
#include "game/tutorial/tutorial_settings.h"

#include "engine/ui/graphic.h"
#include "engine/ui/widgets.h"
#include "game/tutorial/tutorial_controller.h"

namespace kv {

void TutorialSettings::startTutorialStep0() {
  if (TutorialController::currentStep != 0) return;
  if (btnCalibration) btnCalibration->interactable = true;
  if (btnInvert) btnInvert->interactable = false;
  if (music) music->interactable = false;
  if (sfx) sfx->interactable = false;
  gameObject().setActive(true);
  if (calibrationPanel) calibrationPanel->setActive(true);
}

void TutorialSettings::tutorialStep0Success() { tutorialStep0Control = true; }

void TutorialSettings::finishTutorialStep0() {
  // Until a calibration has succeeded this returns early, so the dialog stays open and the step
  // does not change.
  if (TutorialController::currentStep != 0 || !tutorialStep0Control) return;
  if (btnInvert) {
    if (auto* img = btnInvert->getComponent<UiImage>()) img->color = Color{1, 1, 1, 1};
    btnInvert->interactable = true;
  }
  if (music) music->interactable = true;
  if (sfx) sfx->interactable = true;
  gameObject().setActive(false);
  if (pausePanel) pausePanel->setActive(false);
  // Comes last, once both panels are hidden and the controls work again.
  if (tutorialController) tutorialController->nextStep();
}

}  // namespace kv
