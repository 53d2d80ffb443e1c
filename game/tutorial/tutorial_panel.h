// The tutorial's dialog: one step's text and picture, closed by its button (bound to
// TutorialController::closeTutorialPanel in the scene), and the way out to the main menu.
#pragma once
#include <string>

#include "engine/core/object.h"

namespace kv {

class UiImage;
class UiText;

class TutorialPanel final : public Component {
  KV_COMPONENT(TutorialPanel)
 public:
  UiText* textTutorial = nullptr;
  UiImage* imageTutorial = nullptr;

  // The step's text and picture (a sprite name; empty shows no picture).
  void fillData(const std::string& text, const std::string& image);
  // Back to the main menu through the doors (the quit question's "yes").
  void quit();
};

}  // namespace kv
