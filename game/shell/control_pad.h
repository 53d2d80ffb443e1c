// The on-screen stick. A press or drag on the background sets InputDirection (each axis
// -1..1 across the rectangle, length at most 1) and moves the knob (the image of the
// first child); release centres both. The background's pivot sits on an edge on each
// axis (0 or 1), which the formula relies on.
#pragma once
#include "engine/core/object.h"
#include "engine/ui/events.h"
#include "engine/ui/graphic.h"

namespace kv {

class ControlPad final : public Component, public PointerDownHandler, public DragHandler, public PointerUpHandler {
  KV_COMPONENT(ControlPad)
 public:
  UiImage* bgImg = nullptr;
  UiImage* joystickImg = nullptr;
  bool horizontalRestriction = false;
  bool verticalRestriction = false;

  Vec2 InputDirection() const { return inputDirection_; }

  void onStart() override;
  void onPointerDown(PointerEventData& e) override { onDrag(e); }
  void onDrag(PointerEventData& e) override;
  void onPointerUp(PointerEventData& e) override;
  void onDisable() override;

 private:
  Vec2 inputDirection_{0, 0};
};

}  // namespace kv
