// The tutorial's component classes for content files:
//   TutorialController {images: [sprite names], player, pauseMenu, tutorialPanel, btnMap,
//     btnPause, ControlBoosters, panelTime, panelGems, panelLives, pickUpGroupStep1,
//     pickUpGroupStep2, pickUpGroupStep5, pickUpGroupStep7 (a template), btnTiltSettings}
//   TutorialPanel {textTutorial, imageTutorial}
//   PlayerTutorialController {tutorialController}
//   TutorialSettings {tutorialController, pausePanel, calibrationPanel, btnCalibration,
//     btnInvert, music, sfx}
// Their public operations are registered as bindable methods under the same names.
#pragma once
#include "engine/content/registry.h"

namespace kv {
void registerTutorialComponents(ComponentRegistry& registry);
}
