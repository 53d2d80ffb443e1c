// The rectangle of a UI element inside its parent's rectangle. It lives beside the
// object's Transform: the Transform's local position is where the pivot sits relative to
// the parent's pivot (in canvas units), its local scale and z rotation scale and turn the
// element. anchoredPosition is the pivot's offset from the anchor reference point; both
// stay in step (moving the Transform moves anchoredPosition and the other way round).
// Units are canvas units (the canvas's reference resolution), y up.
#pragma once
#include "engine/core/object.h"

namespace kv {

class Canvas;

struct Rect {
  float x = 0, y = 0, width = 0, height = 0;  // x, y: the lower-left corner
  Vec2 min() const { return {x, y}; }
  Vec2 max() const { return {x + width, y + height}; }
  Vec2 center() const { return {x + width * 0.5f, y + height * 0.5f}; }
  Vec2 size() const { return {width, height}; }
  bool contains(Vec2 p) const { return p.x >= x && p.y >= y && p.x <= x + width && p.y <= y + height; }
};

class RectTransform final : public Component {
  KV_COMPONENT(RectTransform)
 public:
  Vec2 anchorMin{0.5f, 0.5f};
  Vec2 anchorMax{0.5f, 0.5f};
  Vec2 pivot{0.5f, 0.5f};
  Vec2 sizeDelta{100, 100};  // size minus the anchors' span

  Vec2 anchoredPosition() const;
  void setAnchoredPosition(Vec2 p);
  // The same with the parent's rectangle already known (layout passes place many
  // children of one parent).
  void setAnchoredPosition(Vec2 p, const Rect& parentRect);
  Vec3 localScale() const { return transform().localScale(); }
  void setLocalScale(Vec3 s) { transform().setLocalScale(s); }
  // Sets the size by changing sizeDelta (anchors stay).
  void setSize(Vec2 size);

  // The rectangle in this element's local space: the pivot is the origin.
  Rect rect() const;
  Vec2 size() const { return {rect().width, rect().height}; }
  // The parent's RectTransform, or nullptr at a root canvas.
  RectTransform* parentRect() const;
  Canvas* canvas() const;  // the nearest canvas above (or on) this object

  // Local rect point -> screen pixels (bottom-left) and back; the inverse may fail for a
  // zero scale.
  Vec2 localToScreen(Vec2 local) const;
  bool screenToLocal(Vec2 screen, Vec2& local) const;
  // The four corners in screen pixels: lower-left, lower-right, upper-right, upper-left.
  void screenCorners(Vec2 out[4]) const;
  // The axis-aligned bounds of the corners, in pixels.
  Rect screenRect() const;
  bool containsScreenPoint(Vec2 screen) const;

  // Content may set "anchoredPosition"; it is kept until the element is first laid out.
  Vec2 initialAnchoredPosition{0, 0};
  bool hasInitialPosition = false;
  void onCreate() override;

 // Keeps anchoredPosition when the parent's size changes (UiSystem calls it top-down).
  void relayout();
  // The same, given the parent's rect when the caller has it (null: no laid-out parent,
  // or this is a root canvas): the tree walk saves finding it again up to the root.
  void relayout(const Rect* parentRect);
  // The anchor reference point in the parent's local rect space.
  Vec2 anchorReference() const;

 private:
  Vec2 anchored_{0, 0}, lastLocal_{0, 0};
  bool synced_ = false;
};

// Local rect space of an object under a canvas -> screen pixels. Objects without a
// RectTransform inside a canvas fill their parent. `valid` is false outside any canvas.
struct UiFrame {
  glm::mat3 toScreen{1};
  Rect rect;
  bool valid = false;
};
UiFrame uiFrameOf(const GameObject& object);
// The frame of a child given its parent's frame.
UiFrame uiChildFrame(const GameObject& child, const UiFrame& parent);

// RectTransformUtility.ScreenPointToLocalPointInRectangle: the point relative to the
// rectangle's pivot, in its local units; false when it cannot be converted.
bool screenPointToLocalPointInRectangle(const RectTransform& rect, Vec2 screen, const Canvas* canvas, Vec2& local);

}  // namespace kv
