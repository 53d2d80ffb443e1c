// Makes the image on its object a filled bar when it is created. Content cannot set an
// image's kind directly (its field name is taken by the component's own "type" key), so
// the round screen's bars carry this beside their image.
#pragma once
#include "engine/core/object.h"

namespace kv {

class FillBar : public Component {
  KV_COMPONENT(FillBar)
 public:
  int fillMethod = 0;  // 0 horizontal, 1 vertical, 4 radial
  int fillOrigin = 0;
  void onCreate() override;
};

}  // namespace kv
