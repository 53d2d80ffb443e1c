/*
 * Each frame the rounded tilt, less the stored rest position, places the marker on the panel.
 * calibrateAction stores the tilt that onFrame last read, so the marker returns to the centre on
 * the next frame if the tilt holds.
 */
#include "game/shell/calibration.h"

#include <cstdio>

#include "engine/content/content.h"
#include "engine/core/prefs.h"
#include "engine/core/world.h"
#include "engine/input/register.h"

namespace kv {

void Calibration::onStart() {
  // Without a panel both sizes stay 0, which pins the marker to the centre.
  if (calibPanel) {
    Vec2 s = calibPanel->size();
    SCREENX = s.x;
    SCREENY = s.y;
  }
}

void Calibration::onFrame() {
  Vec3 a = input(world()).acceleration();
  inX = static_cast<float>(roundDigits(a.x, 2));
  inY = static_cast<float>(roundDigits(a.y, 2));
  calibration = {prefs().getFloat("CalX", 0), prefs().getFloat("CalY", 0)};
  // With tilt 0.5, rest 0.1 and a panel 400 wide, x is 0.4 * 400 * 0.5 = 80.
  Vec3 marker{(inX - calibration.x) * SCREENX * 0.5f, (inY - calibration.y) * SCREENY * 0.5f, 0};
  if (calibrationImg) calibrationImg->transform().setLocalPosition(marker);
  if (debugText) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "X: %.2f\nY: %.2f", marker.x, marker.y);
    debugText->text = buf;
  }
}

void Calibration::calibrateAction() {
  prefs().setFloat("CalX", inX);
  prefs().setFloat("CalY", inY);
  if (notif) instantiate(world(), notif, transform().position(), Quat{1, 0, 0, 0}, transform().parent());
}

}  // namespace kv
