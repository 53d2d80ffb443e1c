/*
 * Fades a notice's image and label together and destroys the object at the end. The speed is
 * worked out once in onStart, so init with a duration must come before that.
 */
#include "game/shell/notification_panel.h"

#include "engine/core/world.h"
#include "engine/ui/graphic.h"

namespace kv {

void NotificationPanel::applyAlpha(float a) {
  if (auto* img = getComponent<UiImage>()) img->color.a = a;
  if (auto* label = gameObject().getComponentInChildren<UiText>(true)) label->color.a = a;
}

void NotificationPanel::init(const std::string& text) {
  if (auto* label = gameObject().getComponentInChildren<UiText>(true)) label->text = text;
}

void NotificationPanel::init(const std::string& text, float seconds) {
  init(text);
  time = seconds;
}

void NotificationPanel::showPanel() { applyAlpha(1); }
void NotificationPanel::hidePanel() { applyAlpha(0); }

void NotificationPanel::onStart() {
  showPanel();
  alpha = 1;
  // Alpha lost per second: 2 seconds give 0.5. A duration of zero or less gives a huge rate, which
  // ends the fade on the first frame that has elapsed time.
  alphaPortion = time > 0 ? 1 / time : 1e9f;
}

void NotificationPanel::onFrame() {
  // Alpha below 0 is drawn as 0, and the object goes on the following frame.
  if (alpha >= 0) {
    alpha -= alphaPortion * world().time().unscaledDeltaTime;
    applyAlpha(alpha < 0 ? 0 : alpha);
  } else {
    world().destroy(&gameObject());
  }
}

}  // namespace kv
