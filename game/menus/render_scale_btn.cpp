/*
 * Steps the render scale preference on each press and shows the stored choice. A stored value
 * passes through sanitizeRenderScale before use, and the label is rebuilt from the preference, not
 * from state kept in the button.
 */
#include "game/menus/render_scale_btn.h"

#include "engine/core/prefs.h"
#include "engine/render/render_scale.h"
#include "engine/ui/graphic.h"

namespace kv {

int RenderScaleBtn::nextValue(int current) {
  current = sanitizeRenderScale(current);
  if (current == kRenderScaleAuto) return kRenderScaleMax;
  // A stored value between the steps goes to the next step below it.
  int next = (current - 1) / kRenderScaleStep * kRenderScaleStep;
  // With steps of 10, 90 and 85 both lead to 80; 50 leads to 40, below the minimum, so the choice
  // wraps to automatic.
  return next < kRenderScaleMin ? kRenderScaleAuto : next;
}

std::string RenderScaleBtn::label(int setting) {
  setting = sanitizeRenderScale(setting);
  if (setting == kRenderScaleAuto) return localized("settings_render_scale_auto");
  return std::to_string(setting) + "%";
}

void RenderScaleBtn::onStart() {
  // A text on the button's own object is passed over; inactive children count too.
  if (!valueText)
    for (auto* t : gameObject().getComponentsInChildren<UiText>(true))
      if (&t->gameObject() != &gameObject()) {
        valueText = t;
        break;
      }
  refreshData();
}

void RenderScaleBtn::refreshData() {
  if (!valueText) return;
  std::string value = label(prefs().getInt(kRenderScalePref, kRenderScaleAuto));
  valueText->text = captionKey.empty() ? value : localized(captionKey) + ": " + value;
}

void RenderScaleBtn::nextRenderScale() {
  prefs().setInt(kRenderScalePref, nextValue(prefs().getInt(kRenderScalePref, kRenderScaleAuto)));
  refreshData();
}

}  // namespace kv
