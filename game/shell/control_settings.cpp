/*
 * Two settings buttons switch the steering type and the stick's side. Each change goes to the
 * preferences first, because the label refresh and CamControlOnScreen's static flags are both read
 * back from there. The rest of the code places the controls for a layout state and records the
 * orientation policy.
 */
#include "game/shell/control_settings.h"

#include "engine/core/prefs.h"
#include "engine/ui/rect_transform.h"
#include "game/shell/cam_control_on_screen.h"

namespace kv {
namespace {

OrientationPolicy gOrientation = OrientationPolicy::AutoLandscape;

// Desktop screens are landscape-left; locking keeps that side.
void lockCurrentLandscape() { gOrientation = OrientationPolicy::LockedLandscapeLeft; }

void setText(UiText* t, const std::string& key) {
  if (t) t->text = localized(key);
}

// Does nothing for a null object or one without a RectTransform. Both anchors get the same point,
// so the position counts as an offset from it.
void place(GameObject* o, Vec2 anchor, Vec2 position) {
  auto* rt = o ? o->getComponent<RectTransform>() : nullptr;
  if (!rt) return;
  rt->anchorMin = anchor;
  rt->anchorMax = anchor;
  rt->setAnchoredPosition(position);
}

// Positions are relative to the group, so the buttons move along when the group is placed.
void local(GameObject* group, const char* child, Vec2 position) {
  if (!group) return;
  if (Transform* t = group->transform().find(child)) t->setLocalPosition({position.x, position.y, 0});
}

}  // namespace

OrientationPolicy orientationPolicy() { return gOrientation; }

void applyControlLayout(GameObject* boosters, GameObject* pad, int state) {
  switch (state) {
    case 0:
      place(boosters, {0, 0}, {145, 145});
      local(boosters, "ButtonSpeed", {300, 0});
      local(boosters, "ButtonJump", {0, 300});
      local(boosters, "ButtonShield", {0, 0});
      place(pad, {1, 0}, {-500, 50});
      break;
    case 1:
      place(boosters, {1, 0}, {-145, 145});
      local(boosters, "ButtonSpeed", {-300, 0});
      local(boosters, "ButtonJump", {0, 300});
      local(boosters, "ButtonShield", {0, 0});
      place(pad, {0, 0}, {50, 50});
      break;
    // The stick isn't placed here and keeps the position of the layout before it.
    case 2:
      place(boosters, {0.5f, 0}, {0, 145});
      local(boosters, "ButtonSpeed", {-350, 0});
      local(boosters, "ButtonJump", {350, 0});
      local(boosters, "ButtonShield", {0, 0});
      break;
    default:
      break;
  }
}

// ---- ControlType

void ControlType::refreshData() {
  int type = prefs().getInt("ControlType", 1);
  setText(controlText, type != 0 ? "settings_control_btn2" : "settings_control_btn1");
  if (calibrationButton) calibrationButton->interactable = type == 0;
}

// These two setters only store the choice; the label, orientation and camera flags follow in
// changeControlType.
void ControlType::setGyroControl() { prefs().setInt("ControlType", 0); }
void ControlType::setPadControl() { prefs().setInt("ControlType", 1); }

void ControlType::changeControlType() {
  // A missing preference counts as the stick, so the first press then switches to tilt.
  if (prefs().getInt("ControlType", 1) != 0) {
    setGyroControl();
    if (calibrationButton) calibrationButton->interactable = true;
    // Tilt is read along the screen's axes, so the screen must not flip while the player tilts it;
    // the stick lifts the lock again.
    lockCurrentLandscape();
  } else {
    setPadControl();
    if (calibrationButton) calibrationButton->interactable = false;
    gOrientation = OrientationPolicy::AutoLandscape;
  }
  refreshData();
  // Without this the swipe area would go on using the old control type.
  CamControlOnScreen::refreshControlSideOnTheLeft();
}

// Applies the stored tilt choice without changing it; with the stick the policy stays as it was.
void ControlType::limitOrientationOnGyroscope() {
  if (prefs().getInt("ControlType", 1) == 0) lockCurrentLandscape();
}

// ---- ControlSide

void ControlSide::refreshData() {
  int side = prefs().getInt("ControlSide", 0);
  setText(controlText, side == 0   ? "settings_control_side_btn1"
                       : side == 1 ? "settings_control_side_btn2"
                                   : "settings_control_side_btn3");
}

void ControlSide::changeControlSide() {
  // Any non-zero side goes to 0, so the button alternates between 0 and 1 and never selects layout
  // 2.
  int side = prefs().getInt("ControlSide", 0) != 0 ? 0 : 1;
  prefs().setInt("ControlSide", side);
  if (ControlPad && ControlBoosters) setSideControls(side);
  refreshData();
}

// Doesn't store the state: the label and camera flags come from the preference, so a caller has to
// save it first, as changeControlSide does.
void ControlSide::setSideControls(int state) {
  applyControlLayout(ControlBoosters, ControlPad, state);
  refreshData();
  CamControlOnScreen::refreshControlSideOnTheLeft();
}

}  // namespace kv
