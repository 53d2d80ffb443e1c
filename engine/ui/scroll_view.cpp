/*
 * Moves a content rectangle behind a viewport in answer to drags, coasting, the wheel, keys, the
 * stick and focus changes. Distances are worked out in screen pixels with y pointing up, then
 * divided by pixelsPerUnit() to change the content's anchored position. Most input goes through
 * movePixels(), which moves, clamps and reports a change; onDrag() does the same steps itself
 * because it measures from the press. onDrag() also builds up velocity_, which onLateFrame()
 * spends after release and clamp() clears on an axis that hits an end.
 */
#include "engine/ui/scroll_view.h"

#include <algorithm>
#include <cmath>

#include "engine/core/log.h"
#include "engine/input/input.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/layout.h"
#include "engine/ui/ui_system.h"
#include "engine/ui/widgets.h"

namespace kv {

namespace {
constexpr float kIntoViewMargin = 8;  // pixels kept between a focused control and the edge
float top(const Rect& r) { return r.y + r.height; }
float right(const Rect& r) { return r.x + r.width; }
}  // namespace

// Null when no viewport is set and this object has no RectTransform, so callers check the result.
RectTransform* ScrollRect::viewRect() const { return viewport ? viewport : getComponent<RectTransform>(); }

// Climbs from the parent and takes the nearest active view whose content contains the object.
// Something under a view but outside its content does not count for that view, and the search goes
// on to outer ones.
ScrollRect* ScrollRect::holding(const GameObject& o) {
  for (Transform* p = o.transform().parent(); p; p = p->parent())
    if (auto* s = p->gameObject().getComponent<ScrollRect>(); s && s->isActiveAndEnabled() && s->content)
      if (o.transform().isChildOf(s->content->transform())) return s;
  return nullptr;
}

// The scale is that of the content's parent, the space in which the content is positioned. The
// root of the determinant ignores rotation: a uniform scale of 2 has determinant 4 and gives 2. A
// scale near zero gives 1, since callers divide by the result.
float ScrollRect::pixelsPerUnit() const {
  if (!content) return 1;
  Transform* p = content->transform().parent();
  if (!p) return 1;
  UiFrame f = uiFrameOf(p->gameObject());
  float s = f.valid ? std::sqrt(std::fabs(glm::determinant(glm::mat2(f.toScreen)))) : 1;
  return s > 1e-6f ? s : 1;
}

bool ScrollRect::movePixels(Vec2 px) {
  if (!content) return false;
  if (!horizontal) px.x = 0;
  if (!vertical) px.y = 0;
  Vec2 before = content->anchoredPosition();
  if (px != Vec2(0)) content->setAnchoredPosition(before + px / pixelsPerUnit());
  clamp();
  // Compared after clamping, so pushing against an end fires no event.
  bool moved = glm::length(content->anchoredPosition() - before) > 1e-4f;
  if (moved) onValueChanged.invoke();
  return moved;
}

// Measures the gap at each end in pixels and shifts the content to close it. With a view at y
// 390..690 and content whose bottom is at 400, d.y is -10. Content that fits is pinned to the top
// or left from either direction.
bool ScrollRect::clamp() {
  RectTransform* v = viewRect();
  if (!content || !v) return false;
  Rect V = v->screenRect(), C = content->screenRect();
  Vec2 d{0, 0};
  if (horizontal) {
    if (C.width <= V.width || C.x > V.x) d.x = V.x - C.x;
    else if (right(C) < right(V)) d.x = right(V) - right(C);
  }
  if (vertical) {
    if (C.height <= V.height || top(C) < top(V)) d.y = top(V) - top(C);
    else if (C.y > V.y) d.y = V.y - C.y;
  }
  // Gaps under a hundredth of a pixel count as closed, so rounding neither stops a coast nor moves
  // the content.
  if (std::fabs(d.x) < 0.01f && std::fabs(d.y) < 0.01f) return false;
  content->setAnchoredPosition(content->anchoredPosition() + d / pixelsPerUnit());
  if (std::fabs(d.x) >= 0.01f) velocity_.x = 0;
  if (std::fabs(d.y) >= 0.01f) velocity_.y = 0;
  return true;
}

// With content 1000 high in a view of 300, the range is 700; moved up by 200, the result is 1 -
// 200/700, about 0.71.
float ScrollRect::verticalNormalizedPosition() const {
  RectTransform* v = viewRect();
  if (!content || !v) return 1;
  Rect V = v->screenRect(), C = content->screenRect();
  float range = C.height - V.height;
  if (range <= 0.5f) return 1;
  return std::clamp(1 - (top(C) - top(V)) / range, 0.f, 1.f);
}

float ScrollRect::horizontalNormalizedPosition() const {
  RectTransform* v = viewRect();
  if (!content || !v) return 0;
  Rect V = v->screenRect(), C = content->screenRect();
  float range = C.width - V.width;
  if (range <= 0.5f) return 0;
  return std::clamp((V.x - C.x) / range, 0.f, 1.f);
}

void ScrollRect::setVerticalNormalizedPosition(float n) {
  RectTransform* v = viewRect();
  if (!content || !v) return;
  Rect V = v->screenRect(), C = content->screenRect();
  float range = std::max(0.f, C.height - V.height);
  float wantTop = top(V) + (1 - std::clamp(n, 0.f, 1.f)) * range;
  velocity_.y = 0;
  movePixels({0, wantTop - top(C)});
}

void ScrollRect::setHorizontalNormalizedPosition(float n) {
  RectTransform* v = viewRect();
  if (!content || !v) return;
  Rect V = v->screenRect(), C = content->screenRect();
  float range = std::max(0.f, C.width - V.width);
  float wantX = V.x - std::clamp(n, 0.f, 1.f) * range;
  velocity_.x = 0;
  movePixels({wantX - C.x, 0});
}

void ScrollRect::scrollBy(Vec2 units) {
  // Showing what lies below or to the right moves the content up or left.
  movePixels(Vec2(-units.x, units.y) * pixelsPerUnit());
}

void ScrollRect::scrollIntoView(const RectTransform& target) {
  RectTransform* v = viewRect();
  if (!content || !v) return;
  Rect V = v->screenRect(), T = target.screenRect();
  // The margin shrinks when the target nearly fills the view: 290 in a view of 300 leaves 5 on
  // each side, and a larger target gets none.
  float m = std::min(kIntoViewMargin, std::max(0.f, (V.height - T.height) / 2));
  float mx = std::min(kIntoViewMargin, std::max(0.f, (V.width - T.width) / 2));
  Vec2 d{0, 0};
  if (top(T) + m > top(V)) d.y = top(V) - top(T) - m;
  else if (T.y - m < V.y) d.y = V.y - T.y + m;
  if (T.x - mx < V.x) d.x = V.x - T.x + mx;
  else if (right(T) + mx > right(V)) d.x = right(V) - right(T) - mx;
  velocity_ = {0, 0};
  movePixels(d);
}

void ScrollRect::onStart() {
  if (!content) logWarn("ui: the scroll view on '" + gameObject().name + "' has no content to scroll");
  RectTransform* v = viewRect();
  if (!v) return;
  GameObject& vo = v->gameObject();
  if (!vo.getComponent<RectMask>()) vo.addComponent<RectMask>();
  // The wheel and key checks need a raycast to hit something in this view, which gaps between
  // items would not give without a graphic here.
  if (!vo.getComponent<UiGraphic>()) {
    auto* img = vo.addComponent<UiImage>();
    img->color = {1, 1, 1, 0};
  }
}

void ScrollRect::onDisable() {
  dragging_ = false;
  velocity_ = {0, 0};
}

void ScrollRect::onPointerDown(PointerEventData&) { velocity_ = {0, 0}; }

void ScrollRect::onBeginDrag(PointerEventData& e) {
  if (!content) return;
  dragging_ = true;
  velocity_ = {0, 0};
  dragStartContent_ = content->anchoredPosition();
  // From the press, so the content stays under the finger across the drag threshold.
  dragStartPointer_ = e.pressPosition;
  // Speed is measured from here and not from the press, so crossing the drag threshold does not
  // count as a sudden jump.
  lastPointer_ = e.position;
}

void ScrollRect::onDrag(PointerEventData& e) {
  if (!dragging_ || !content) return;
  Vec2 px = e.position - dragStartPointer_;
  if (!horizontal) px.x = 0;
  if (!vertical) px.y = 0;
  Vec2 before = content->anchoredPosition();
  // Set from the total distance and not step by step, so after pulling past an end the content
  // waits until the pointer has come back the same way.
  content->setAnchoredPosition(dragStartContent_ + px / pixelsPerUnit());
  Vec2 step = e.position - lastPointer_;
  lastPointer_ = e.position;
  float dt = world().time().unscaledDeltaTime;
  // Averages the old and new speed to smooth uneven steps; a frame of zero length is skipped to
  // avoid dividing by zero.
  if (dt > 0) velocity_ = glm::mix(velocity_, step / dt, 0.5f);
  // Must follow the velocity update, or a release at an end would still carry speed into it.
  clamp();
  if (glm::length(content->anchoredPosition() - before) > 1e-4f) onValueChanged.invoke();
}

void ScrollRect::onEndDrag(PointerEventData&) {
  dragging_ = false;
  if (!inertia) velocity_ = {0, 0};
}

bool ScrollRect::wantsKeys() const {
  auto* ui = world().service<UiSystem>();
  if (!ui) return false;
  if (ui->focused() && holding(ui->focused()->gameObject()) == this) return true;
  RectTransform* v = viewRect();
  if (!v) return false;
  auto reaches = [&](Vec2 p) {
    UiGraphic* hit = ui->raycast(p);
    return hit && hit->transform().isChildOf(transform());
  };
  Input* in = world().service<Input>();
  if (in && in->mousePresent() && v->containsScreenPoint(in->mousePosition()) && reaches(in->mousePosition()))
    return true;
  // Focus elsewhere keeps the keys away from this view. Below, two reachable views each find the
  // other, so neither listens.
  if (ui->focused()) return false;
  // Nothing focused and no pointer over any view: the only reachable scroll view listens.
  for (auto* other : world().findObjectsOfType<ScrollRect>())
    if (other != this && other->viewRect() && reaches(other->viewRect()->screenRect().center())) return false;
  return reaches(v->screenRect().center());
}

void ScrollRect::onLateFrame() {
  if (!content) return;
  // Laid out first, so the rectangles measured below include items added or resized this frame.
  layoutSubtree(content->gameObject());
  float dt = world().time().unscaledDeltaTime;
  const float ppu = pixelsPerUnit();
  if (!dragging_ && inertia && glm::length(velocity_) > 1) {
    movePixels(velocity_ * dt);
    // Raising the rate to dt makes the slowdown independent of frame rate: at 0.135, about 0.37 of
    // the speed is left after half a second.
    velocity_ *= std::pow(std::clamp(decelerationRate, 0.f, 1.f), dt);
    if (glm::length(velocity_) < 1) velocity_ = {0, 0};
  } else if (!dragging_ && !inertia) {
    velocity_ = {0, 0};
  }
  Input* in = world().service<Input>();
  RectTransform* v = viewRect();
  if (in && v && !dragging_) {
    Vec2 wheel = in->mouseScrollDelta();
    if (!vertical && horizontal && wheel.x == 0) wheel = {-wheel.y, 0};  // a plain wheel scrolls a row
    if (wheel != Vec2(0) && in->mousePresent() && v->containsScreenPoint(in->mousePosition())) {
      auto* ui = world().service<UiSystem>();
      UiGraphic* hit = ui ? ui->raycast(in->mousePosition()) : nullptr;
      if (hit && hit->transform().isChildOf(transform())) {
        velocity_ = {0, 0};
        movePixels(Vec2(-wheel.x, -wheel.y) * scrollSensitivity * ppu);
      }
    }
    bool page = in->getKeyDown("page up") || in->getKeyDown("page down") || in->getKeyDown("home") ||
                in->getKeyDown("end");
    Vec2 stick = in->rightStick();
    // wantsKeys() casts rays and may search all views, so it runs only once there is input to use.
    if ((page || glm::length(stick) > 0.05f) && wantsKeys()) {
      Rect V = v->screenRect();
      // A tenth of the view stays in sight: 300 high moves 270. Page keys do nothing in a
      // horizontal-only view, while home and end switch axis.
      if (in->getKeyDown("page down")) movePixels({0, V.height * 0.9f});
      if (in->getKeyDown("page up")) movePixels({0, -V.height * 0.9f});
      if (in->getKeyDown("home")) vertical ? setVerticalNormalizedPosition(1) : setHorizontalNormalizedPosition(0);
      if (in->getKeyDown("end")) vertical ? setVerticalNormalizedPosition(0) : setHorizontalNormalizedPosition(1);
      if (glm::length(stick) > 0.05f) movePixels(Vec2(-stick.x, -stick.y) * stickSpeed * ppu * dt);
    }
  }
  if (auto* ui = world().service<UiSystem>()) {
    const Selectable* f = ui->focused();
    // Acts on a change of focus alone, so the user can scroll a focused control out of sight
    // without being pulled back.
    if (f != lastFocus_) {
      lastFocus_ = f;
      if (f && !f->destroyed() && holding(f->gameObject()) == this)
        if (auto* rt = f->getComponent<RectTransform>()) scrollIntoView(*rt);
    }
  }
  // Catches content or a viewport that changed size without any scrolling; no event is fired for
  // this.
  clamp();
}

}  // namespace kv
