// Sets the kind of the image on its object (sliced for rounded panels, filled for bars)
// when it is created. Content cannot set an image's kind directly: that field's name is
// taken by the component's own "type" key.
#pragma once
#include "engine/core/object.h"

namespace kv {

class ImageKind : public Component {
  KV_COMPONENT(ImageKind)
 public:
  int kind = 1;        // 0 simple, 1 sliced, 2 filled
  int fillMethod = 0;  // 0 horizontal, 1 vertical, 4 radial
  int fillOrigin = 0;
  void onCreate() override;
};

}  // namespace kv
