/*
 * Turns the pointer position on the background into a direction and moves the knob to match, until
 * a release or disabling clears the direction.
 */
#include "game/shell/control_pad.h"

#include "engine/ui/rect_transform.h"

namespace kv {

void ControlPad::onStart() {
  bgImg = getComponent<UiImage>();
  joystickImg = nullptr;
  if (Transform* c = transform().child(0)) joystickImg = c->gameObject().getComponent<UiImage>();
  inputDirection_ = {0, 0};
}

void ControlPad::onDrag(PointerEventData& e) {
  RectTransform* rt = bgImg ? bgImg->rectTransform() : getComponent<RectTransform>();
  if (!rt) return;
  Vec2 p;
  // When the point can't be converted, the last direction stays.
  if (!screenPointToLocalPointInRectangle(*rt, e.position, e.pressEventCanvas, p)) return;
  Vec2 s = rt->size();
  Vec2 q = rt->pivot;
  if (s.x <= 0 || s.y <= 0) return;
  // Maps the rectangle to -1..1 from either pivot edge: with width 200, pivot 0 and p.x 150 this
  // gives 0.75 * 2 - 1 = 0.5. verticalRestriction zeroes x, leaving vertical movement only.
  float x = verticalRestriction ? 0.f : (p.x / s.x) * 2 + (q.x == 1 ? 1.f : -1.f);
  float y = horizontalRestriction ? 0.f : (p.y / s.y) * 2 + (q.y == 1 ? 1.f : -1.f);
  Vec2 d{x, y};
  if (glm::length(d) > 1) d = glm::normalize(d);
  inputDirection_ = d;
  if (joystickImg)
    if (auto* k = joystickImg->rectTransform()) k->setAnchoredPosition({d.x * s.x / 3, d.y * s.y / 3});
}

void ControlPad::onPointerUp(PointerEventData&) {
  inputDirection_ = {0, 0};
  if (joystickImg)
    if (auto* k = joystickImg->rectTransform()) k->setAnchoredPosition({0, 0});
}

// A hidden stick cannot be held: it would otherwise keep steering after its release was missed.
void ControlPad::onDisable() { inputDirection_ = {0, 0}; }

}  // namespace kv
