/*
 * Mirrors an on/off preference in a button's sprite and label. onStart finds the widgets before
 * checkBtnState draws the stored state, and toggleAction then flips the state, the look and the
 * preference together.
 */
#include "game/menus/toggle_btn.h"

#include "engine/core/prefs.h"
#include "engine/core/world.h"
#include "engine/ui/graphic.h"
#include "game/ball/round_platform.h"

namespace kv {

void ToggleBtn::onStart() {
  img = getComponent<UiImage>();
  text = nullptr;
  for (auto* t : gameObject().getComponentsInChildren<UiText>(true)) {
    // A text on a child object wins; the button's own text is the fallback below.
    if (&t->gameObject() == &gameObject()) continue;
    text = t;
    break;
  }
  if (!text) text = getComponent<UiText>();
  checkBtnState();
}

void ToggleBtn::showState(bool on) {
  if (img) img->sprite = on ? toggleReleasedSkin : togglePressedSkin;
  std::string label = round::localized(world(), on ? releasedName : pressedName);
  if (text) text->text = label;
}

void ToggleBtn::checkBtnState() {
  // A preference never written reads as on, while a stored value other than 1 reads as off.
  int v = prefs().getInt(settingName, 1);
  state = v == 1;
  showState(state);
}

void ToggleBtn::toggleAction() {
  if (state) {
    showState(false);
    state = false;
    prefs().setInt(settingName, 0);
  } else {
    showState(true);
    state = true;
    prefs().setInt(settingName, 1);
  }
}

}  // namespace kv
