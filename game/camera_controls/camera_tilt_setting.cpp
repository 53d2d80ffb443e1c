/*
 * Steps the camera tilt preference through its three shares and shows the matching localized
 * label, reading a stored value outside 0 to 2 as full so the label lookup stays in range.
 */
#include "game/camera_controls/camera_tilt_setting.h"

#include "engine/core/prefs.h"
#include "game/camera_controls/camera_controller.h"

namespace kv {

namespace {
int stored() {
  int v = prefs().getInt(kCameraTiltKey, kCameraTiltFull);
  return v >= 0 && v <= kCameraTiltFull ? v : kCameraTiltFull;
}
}  // namespace

void CameraTiltSetting::refreshData() {
  static const char* const keys[] = {"settings_camera_tilt_off", "settings_camera_tilt_half",
                                     "settings_camera_tilt_full"};
  if (controlText) controlText->text = localized(keys[stored()]);
}

// Full, half, off, and round again.
void CameraTiltSetting::changeCameraTilt() {
  // Adding 2 modulo 3 steps down by one: 2 gives 1, 1 gives 0, 0 gives 2.
  prefs().setInt(kCameraTiltKey, (stored() + kCameraTiltFull) % (kCameraTiltFull + 1));
  refreshData();
}

}  // namespace kv
