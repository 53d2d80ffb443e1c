/*
 * Hands kind, fill method and origin to the object's UiImage once, at creation, if there is one.
 */
#include "game/menus/image_kind.h"

#include "engine/ui/graphic.h"

namespace kv {

void ImageKind::onCreate() {
  if (auto* img = getComponent<UiImage>()) {
    img->type = static_cast<ImageType>(kind);
    img->fillMethod = static_cast<FillMethod>(fillMethod);
    img->fillOrigin = fillOrigin;
  }
}

}  // namespace kv
