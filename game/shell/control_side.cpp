/*
 * Pressing the button flips the stored side, rearranges the controls if both are present, and
 * updates the label. The preference is the shared state: it must be written before the label and
 * the camera's static flags are refreshed from it.
 */
#include "game/shell/control_side.h"

#include "engine/core/prefs.h"
#include "game/shell/cam_control_on_screen.h"
#include "game/shell/control_layout.h"

namespace kv {
namespace {

void setText(UiText* t, const std::string& key) {
  if (t) t->text = localized(key);
}

}  // namespace

void ControlSide::refreshData() {
  int side = prefs().getInt("ControlSide", 0);
  setText(controlText, side == 0   ? "settings_control_side_btn1"
                       : side == 1 ? "settings_control_side_btn2"
                                   : "settings_control_side_btn3");
}

void ControlSide::changeControlSide() {
  // Side 2 also turns into 0.
  int side = prefs().getInt("ControlSide", 0) != 0 ? 0 : 1;
  prefs().setInt("ControlSide", side);
  if (ControlPad && ControlBoosters) setSideControls(side);
  // Still needed when the controls are absent, since setSideControls is then skipped.
  refreshData();
}

void ControlSide::setSideControls(int state) {
  applyControlLayout(ControlBoosters, ControlPad, state);
  refreshData();
  CamControlOnScreen::refreshControlSideOnTheLeft();
}

}  // namespace kv
