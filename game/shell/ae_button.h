// A button that also reports the moment it is pressed (onDown), for the booster buttons
// that act on touch rather than on release. Only the primary pointer (a touch or the
// left mouse button) raises onDown.
#pragma once
#include "engine/ui/widgets.h"

namespace kv {

class AeButton final : public Button {
  KV_COMPONENT(AeButton)
 public:
  void onPointerDown(PointerEventData& e) override {
    if (e.button == 0)
      Button::onPointerDown(e);
    else
      Selectable::onPointerDown(e);
  }
};

}  // namespace kv
