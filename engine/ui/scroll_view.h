// A scroll view: a viewport that clips a larger content rectangle and moves it.
//
// The content is dragged with the pointer (a drag that starts on a button inside it
// scrolls instead of pressing), keeps moving after release when inertia is on, and
// stays clamped: it never leaves a gap at either end, and content smaller than the
// viewport sits at the top (or left). The mouse wheel scrolls the view under the
// pointer; Page Up/Down, Home and End, and the gamepad's right stick scroll the view that
// holds the keyboard focus (or the pointer, or the only scroll view on screen). When the
// focus moves to a control inside the content, the view scrolls it into sight.
//
// The viewport (default: this object) gets a RectMask and a transparent raycast target
// when it has none, so the list is always clipped and can be dragged from its gaps.
#pragma once
#include "engine/core/object.h"
#include "engine/ui/events.h"
#include "engine/ui/rect_transform.h"

namespace kv {

class Selectable;

class ScrollRect final : public Component,
                         public PointerDownHandler,
                         public BeginDragHandler,
                         public DragHandler,
                         public EndDragHandler {
  KV_COMPONENT(ScrollRect)
 public:
  RectTransform* content = nullptr;
  RectTransform* viewport = nullptr;  // nullptr: this object's RectTransform
  bool horizontal = false;
  bool vertical = true;
  bool inertia = true;
  float decelerationRate = 0.135f;  // velocity kept after one second of coasting
  float scrollSensitivity = 90;     // canvas units per wheel notch
  float stickSpeed = 1500;          // canvas units per second at full right-stick tilt
  UiEvent<> onValueChanged;         // the content moved

  // 1 at the top, 0 at the bottom (and 0 at the left, 1 at the right); 0 or 1 when the
  // content fits.
  float verticalNormalizedPosition() const;
  float horizontalNormalizedPosition() const;
  void setVerticalNormalizedPosition(float v);
  void setHorizontalNormalizedPosition(float v);
  // Moves the content by a distance in canvas units (positive y shows what lies below),
  // clamped.
  void scrollBy(Vec2 units);
  // Scrolls the least distance that brings `target` (inside the content) fully into view.
  void scrollIntoView(const RectTransform& target);
  Vec2 velocity() const { return velocity_; }
  bool dragging() const { return dragging_; }
  RectTransform* viewRect() const;

  // The scroll view whose content holds `object`, or nullptr.
  static ScrollRect* holding(const GameObject& object);

  void onStart() override;
  void onLateFrame() override;
  void onDisable() override;
  void onPointerDown(PointerEventData& e) override;
  void onBeginDrag(PointerEventData& e) override;
  void onDrag(PointerEventData& e) override;
  void onEndDrag(PointerEventData& e) override;

 private:
  // Moves the content by a pixel offset, then clamps; true when it moved.
  bool movePixels(Vec2 px);
  bool clamp();
  float pixelsPerUnit() const;
  bool wantsKeys() const;
  Vec2 dragStartContent_{0, 0}, dragStartPointer_{0, 0}, lastPointer_{0, 0};
  Vec2 velocity_{0, 0};  // pixels per second
  bool dragging_ = false;
  const Selectable* lastFocus_ = nullptr;
};

}  // namespace kv
