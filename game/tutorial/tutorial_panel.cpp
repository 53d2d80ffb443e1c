/*
 * Fills the tutorial dialog with a step's text and picture, and on quitting sets the level to load
 * before the doors are told to move.
 */
#include "game/tutorial/tutorial_panel.h"

#include "engine/core/world.h"
#include "engine/ui/graphic.h"
#include "game/ball/round_platform.h"
#include "game/shell/windows_loading.h"

namespace kv {

void TutorialPanel::fillData(const std::string& text, const std::string& image) {
  if (textTutorial) textTutorial->text = text;
  if (imageTutorial) {
    imageTutorial->sprite = image;
    // Shows the image again when a step with a picture follows one without.
    imageTutorial->setEnabled(!image.empty());
  }
}

void TutorialPanel::quit() {
  World& w = world();
  w.time().timeScale = 1;
  WindowsLoading::levelToLoad = WindowsLoading::MAIN;
  round::transitionTo(w.findWithTag("Audio"), "TotalPaused");
  setDoorsBool(w, "idle", true);
}

}  // namespace kv
