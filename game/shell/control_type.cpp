/*
 * Keeps the choice between stick and tilt in the stored preference. Each setter writes it first,
 * then sets the screen policy, and refreshData last reads it back for the label and the
 * calibration button. changeControlType calls the setter for the kind not stored now.
 */
#include "game/shell/control_type.h"

#include "engine/core/prefs.h"
#include "game/shell/cam_control_on_screen.h"
#include "game/shell/control_layout.h"

namespace kv {
namespace {

void setText(UiText* t, const std::string& key) {
  if (t) t->text = localized(key);
}

}  // namespace

void ControlType::refreshData() {
  int type = prefs().getInt("ControlType", 1);
  setText(controlText, type != 0 ? "settings_control_btn2" : "settings_control_btn1");
  if (calibrationButton) calibrationButton->interactable = type == 0;
}

// The first run's panel has a button for each kind; the settings' one switches.
void ControlType::setGyroControl() {
  prefs().setInt("ControlType", 0);
  lockCurrentLandscape();
  refreshData();
  CamControlOnScreen::refreshControlSideOnTheLeft();
}

void ControlType::setPadControl() {
  prefs().setInt("ControlType", 1);
  setOrientationPolicy(OrientationPolicy::AutoLandscape);
  refreshData();
  CamControlOnScreen::refreshControlSideOnTheLeft();
}

void ControlType::changeControlType() {
  if (prefs().getInt("ControlType", 1) != 0) setGyroControl();
  else setPadControl();
}

void ControlType::limitOrientationOnGyroscope() {
  // Applies the lock for a tilt choice stored earlier without writing the preference; with the
  // stick stored, the policy stays untouched.
  if (prefs().getInt("ControlType", 1) == 0) lockCurrentLandscape();
}

}  // namespace kv
