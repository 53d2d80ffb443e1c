/*
 * Copies its settings to the object's UiImage once, at creation; without an image nothing happens.
 */
#include "game/menus/fill_bar.h"

#include "engine/ui/graphic.h"

namespace kv {

void FillBar::onCreate() {
  if (auto* img = getComponent<UiImage>()) {
    img->type = ImageType::Filled;
    img->fillMethod = static_cast<FillMethod>(fillMethod);
    img->fillOrigin = fillOrigin;
  }
}

}  // namespace kv
