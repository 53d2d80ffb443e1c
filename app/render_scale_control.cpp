/*
 * Picks each frame's render scale from the setting or the governor, hands it to the renderer and
 * remembers it, so that automatic mode can start afresh and only changes are logged.
 */
#include "app/render_scale_control.h"

#include "engine/core/log.h"
#include "engine/core/prefs.h"
#include "engine/render/renderer.h"

namespace kv::app {

int RenderScaleControl::setting() const {
  if (fromCommandLine_) return *fromCommandLine_;
  return sanitizeRenderScale(prefs().getInt(kRenderScalePref, kRenderScaleAuto));
}

void RenderScaleControl::frame(double work) {
  const int s = setting();
  int pct = s;
  if (s == kRenderScaleAuto) {
    if (!wasAuto_) {  // automatic starts again from full scale
      // Replacing the governor would lose its frame budget, so that is read first and put back.
      const double budget = governor_.budget();
      governor_ = {};
      governor_.setBudget(budget);
    }
    pct = governed_ ? governor_.frame(work) : kRenderScaleMax;
  }
  wasAuto_ = s == kRenderScaleAuto;
  if (pct != percent_) {
    if (s == kRenderScaleAuto && governed_) logInfo("render scale " + std::to_string(pct) + "% (automatic)");
    percent_ = pct;
  }
  renderer_.setRenderScale(pct / 100.f);
}

}  // namespace kv::app
