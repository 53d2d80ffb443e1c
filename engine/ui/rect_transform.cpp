/*
 * Works out where UI elements sit by composing frames down the parent chain: a root canvas starts
 * one from the screen size and scale factor, and each descendant applies its own scale, rotation
 * and position inside its parent's frame. Queries rebuild that chain on each call, so they see
 * current values but cost more the deeper the object lies. An element remembers only its last
 * anchored and local positions, which lets relayout tell a parent's resize from a move of the
 * Transform.
 */
#include "engine/ui/rect_transform.h"

#include <cmath>

#include "engine/ui/canvas.h"

namespace kv {

namespace {

glm::mat3 translate2(Vec2 t) {
  glm::mat3 m(1);
  m[2] = glm::vec3(t, 1);
  return m;
}
glm::mat3 scale2(Vec2 s) {
  glm::mat3 m(1);
  m[0][0] = s.x;
  m[1][1] = s.y;
  return m;
}
glm::mat3 rotate2(float degrees) {
  float r = glm::radians(degrees), c = std::cos(r), s = std::sin(r);
  glm::mat3 m(1);
  m[0] = {c, s, 0};
  m[1] = {-s, c, 0};
  return m;
}
Vec2 apply(const glm::mat3& m, Vec2 p) { return Vec2(m * glm::vec3(p, 1)); }

bool isRootCanvasObject(const GameObject& o) {
  auto* c = o.getComponent<Canvas>();
  return c && c->isRootCanvas();
}

// Size and rect of an element inside a parent rect.
Rect childRect(const RectTransform* rt, const Rect& parent) {
  Vec2 amin = rt ? rt->anchorMin : Vec2(0), amax = rt ? rt->anchorMax : Vec2(1);
  Vec2 pivot = rt ? rt->pivot : Vec2(0.5f), delta = rt ? rt->sizeDelta : Vec2(0);
  // Equal anchors span nothing, so sizeDelta is then the size itself; anchors 0 to 1 in a 600-wide
  // parent with a delta of -20 give 580.
  Vec2 size = (amax - amin) * parent.size() + delta;
  return {-pivot.x * size.x, -pivot.y * size.y, size.x, size.y};
}

// The point at the pivot's fraction of the anchors' span. For a parent running from -300 to 300,
// both anchors at 1 give 300, while anchors 0 to 1 with pivot 0.5 give 0.
Vec2 anchorRef(const RectTransform* rt, const Rect& parent) {
  Vec2 amin = rt ? rt->anchorMin : Vec2(0), amax = rt ? rt->anchorMax : Vec2(1);
  Vec2 pivot = rt ? rt->pivot : Vec2(0.5f);
  Vec2 pmin = parent.min() + amin * parent.size(), pmax = parent.min() + amax * parent.size();
  return pmin + (pmax - pmin) * pivot;
}

}  // namespace

UiFrame uiChildFrame(const GameObject& child, const UiFrame& pf) {
  UiFrame f;
  // A laid-out parent frame comes from a root canvas above, so the child is not one.
  if (!pf.valid && isRootCanvasObject(child)) {
    auto* c = child.getComponent<Canvas>();
    float s = c->scaleFactor();
    Vec2 screen = c->screenSize();
    // The canvas rect is centred on its origin, so units are scaled to pixels first and then
    // shifted by half the screen. On a 1920-wide screen at factor 2 the rect is 960 wide, and its
    // right edge lands at 480 * 2 + 960 = 1920.
    f.toScreen = translate2(screen * 0.5f) * scale2(Vec2(s));
    Vec2 size = screen / s;
    f.rect = {-size.x / 2, -size.y / 2, size.x, size.y};
    f.valid = true;
    return f;
  }
  if (!pf.valid) return f;
  const Transform& t = child.transform();
  f.rect = childRect(child.getComponent<RectTransform>(), pf.rect);
  Vec3 lp = t.localPosition(), ls = t.localScale();
  // Read right to left: scale and turn about the pivot, move to the local position, then apply the
  // parent's frame. Another order would let the element's own scale or rotation affect its
  // position.
  f.toScreen = pf.toScreen * translate2(Vec2(lp)) * rotate2(t.localEulerAngles().z) * scale2(Vec2(ls));
  f.valid = true;
  return f;
}

UiFrame uiFrameOf(const GameObject& o) {
  // The recursion ends at a root canvas, or at an object with no parent, whose invalid frame then
  // passes down to everything below it.
  if (isRootCanvasObject(o)) return uiChildFrame(o, {});
  Transform* p = o.transform().parent();
  if (!p) return {};
  return uiChildFrame(o, uiFrameOf(p->gameObject()));
}

void RectTransform::onCreate() {
  if (hasInitialPosition) {
    setAnchoredPosition(initialAnchoredPosition);
    // Cleared so that the stored position is applied once. The relayout that follows finds the
    // element in sync and keeps this offset, even if the reference was zero for want of a laid-out
    // parent and becomes known later.
    hasInitialPosition = false;
  }
  relayout();
}

RectTransform* RectTransform::parentRect() const {
  Transform* p = transform().parent();
  return p ? p->gameObject().getComponent<RectTransform>() : nullptr;
}

Canvas* RectTransform::canvas() const { return gameObject().getComponentInParent<Canvas>(); }

Vec2 RectTransform::anchorReference() const {
  Transform* p = transform().parent();
  if (!p || isRootCanvasObject(gameObject())) return {0, 0};
  UiFrame pf = uiFrameOf(p->gameObject());
  if (!pf.valid) return {0, 0};
  return anchorRef(this, pf.rect);
}

Vec2 RectTransform::anchoredPosition() const { return Vec2(transform().localPosition()) - anchorReference(); }

void RectTransform::setAnchoredPosition(Vec2 p) {
  Vec2 ref = anchorReference();
  Vec3 lp = transform().localPosition();
  transform().setLocalPosition({ref.x + p.x, ref.y + p.y, lp.z});
  anchored_ = p;
  lastLocal_ = ref + p;
  synced_ = true;
}

void RectTransform::setAnchoredPosition(Vec2 p, const Rect& parentRect) {
  Vec2 ref = isRootCanvasObject(gameObject()) ? Vec2(0) : anchorRef(this, parentRect);
  Vec3 lp = transform().localPosition();
  transform().setLocalPosition({ref.x + p.x, ref.y + p.y, lp.z});
  anchored_ = p;
  lastLocal_ = ref + p;
  synced_ = true;
}

void RectTransform::relayout() {
  Transform* p = transform().parent();
  if (!p || isRootCanvasObject(gameObject())) return relayout(nullptr);
  UiFrame pf = uiFrameOf(p->gameObject());
  relayout(pf.valid ? &pf.rect : nullptr);
}

void RectTransform::relayout(const Rect* parentRect) {
  const Vec2 ref = parentRect ? anchorRef(this, *parentRect) : Vec2(0, 0);
  Vec3 lp = transform().localPosition();
  // If the Transform has not moved since the last sync, the offset is kept and the position
  // follows the reference: an offset of -40 from an edge at 300 sits at 260, and at 360 once the
  // edge is at 400. Otherwise, as on a first pass or after a direct move, the local position wins
  // and the offset is derived from it below.
  if (synced_ && Vec2(lp) == lastLocal_) {
    lp.x = ref.x + anchored_.x;
    lp.y = ref.y + anchored_.y;
    if (Vec2(lp) != Vec2(transform().localPosition())) transform().setLocalPosition(lp);
  }
  anchored_ = Vec2(lp) - ref;
  lastLocal_ = Vec2(lp);
  synced_ = true;
}

void RectTransform::setSize(Vec2 size) {
  Transform* p = transform().parent();
  UiFrame pf = p ? uiFrameOf(p->gameObject()) : UiFrame{};
  // Without a laid-out parent the span counts as zero, matching how rect() reads sizeDelta then.
  // With anchors 0 to 1 in a 600-wide parent, asking for 500 stores -100, so the size still
  // changes with the parent afterwards.
  Vec2 span = pf.valid ? (anchorMax - anchorMin) * pf.rect.size() : Vec2(0);
  sizeDelta = size - span;
}

Rect RectTransform::rect() const {
  // A root canvas takes its rect from the screen; its own anchors, pivot and sizeDelta play no
  // part.
  if (isRootCanvasObject(gameObject())) return uiFrameOf(gameObject()).rect;
  Transform* p = transform().parent();
  UiFrame pf = p ? uiFrameOf(p->gameObject()) : UiFrame{};
  if (!pf.valid) return {-pivot.x * sizeDelta.x, -pivot.y * sizeDelta.y, sizeDelta.x, sizeDelta.y};
  return childRect(this, pf.rect);
}

Vec2 RectTransform::localToScreen(Vec2 local) const {
  UiFrame f = uiFrameOf(gameObject());
  return f.valid ? apply(f.toScreen, local) : local;
}

bool RectTransform::screenToLocal(Vec2 screen, Vec2& local) const {
  UiFrame f = uiFrameOf(gameObject());
  if (!f.valid) return false;
  float det = glm::determinant(f.toScreen);
  // A frame flattened by a zero scale has no inverse. On either failure `local` is left untouched.
  if (std::fabs(det) < 1e-12f) return false;
  local = apply(glm::inverse(f.toScreen), screen);
  return true;
}

void RectTransform::screenCorners(Vec2 out[4]) const {
  UiFrame f = uiFrameOf(gameObject());
  Rect r = f.rect;
  Vec2 c[4] = {{r.x, r.y}, {r.x + r.width, r.y}, {r.x + r.width, r.y + r.height}, {r.x, r.y + r.height}};
  for (int i = 0; i < 4; ++i) out[i] = f.valid ? apply(f.toScreen, c[i]) : c[i];
}

Rect RectTransform::screenRect() const {
  Vec2 c[4];
  screenCorners(c);
  // Rotation or a negative scale can put any corner at an extreme, so all four are compared.
  Vec2 lo = glm::min(glm::min(c[0], c[1]), glm::min(c[2], c[3]));
  Vec2 hi = glm::max(glm::max(c[0], c[1]), glm::max(c[2], c[3]));
  return {lo.x, lo.y, hi.x - lo.x, hi.y - lo.y};
}

bool RectTransform::containsScreenPoint(Vec2 screen) const {
  Vec2 l;
  // Testing in local space makes a rotated element match its real shape instead of its larger
  // screen bounds.
  return screenToLocal(screen, l) && rect().contains(l);
}

bool screenPointToLocalPointInRectangle(const RectTransform& rect, Vec2 screen, const Canvas*, Vec2& local) {
  return rect.screenToLocal(screen, local);
}

// ---- canvas

float Canvas::scaleFactor() const {
  Vec2 s = screenSize();
  // A missing size or reference falls back to 1, which keeps the logarithms finite and
  // uiChildFrame's division by the factor valid.
  if (referenceResolution.x <= 0 || referenceResolution.y <= 0 || s.x <= 0 || s.y <= 0) return 1;
  float lw = std::log2(s.x / referenceResolution.x), lh = std::log2(s.y / referenceResolution.y);
  // Blending logarithms makes doubling and halving cancel out: ratios 2 and 0.5 at a match of 0.5
  // give 1, where a plain average would give 1.25. A match of 0 follows the width and 1 the
  // height.
  float blended = std::exp2(lw + (lh - lw) * matchWidthOrHeight);
  if (!fitReference) return blended;
  // Never larger than what keeps the whole reference area on screen: a layout made for
  // the reference resolution then has its room on a wide or a very low screen too, and
  // texts placed above buttons stay above them.
  return std::min(blended, std::min(s.x / referenceResolution.x, s.y / referenceResolution.y));
}

bool Canvas::isRootCanvas() const {
  for (Transform* p = transform().parent(); p; p = p->parent())
    if (p->gameObject().getComponent<Canvas>()) return false;
  return true;
}

GroupState groupStateOf(const GameObject& o) {
  GroupState g;
  for (const Transform* t = &o.transform(); t; t = t->parent()) {
    auto* cg = t->gameObject().getComponent<CanvasGroup>();
    if (cg && cg->enabled()) {
      g.alpha *= cg->alpha;
      g.interactable = g.interactable && cg->interactable;
      g.blocksRaycasts = g.blocksRaycasts && cg->blocksRaycasts;
      // Checked after this group's own values are merged, so they still count; only groups further
      // up are cut off. Alphas multiply, so 0.5 inside 0.5 gives 0.25, and a disabled group
      // neither contributes nor stops the walk.
      if (cg->ignoreParentGroups) break;
    }
  }
  return g;
}

}  // namespace kv
