/*
 * Measures and places UI elements in two directions: preferred sizes are gathered from the
 * children upwards, then rectangles are settled from the parents downwards. layoutSubtree starts a
 * pass and layoutNode walks it, fitting an element first, then arranging its children, then
 * descending. Each group's preferredFor and arrangeIn get their sizes through childrenOf or
 * gridShape and write them through place. During a pass the elements' components and preferred
 * sizes are shared through passCache; outside one they are gathered anew for each query.
 */
#include "engine/ui/layout.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <vector>

#include "engine/core/world.h"

namespace kv {

namespace {

// `current` is the child's size after its own fitter, `preferred` what it asks for; a group picks
// between them per axis. Unset flexible sizes arrive here as 0.
struct Child {
  RectTransform* rt;
  Vec2 preferred, current, flexible;
};

// What the layout reads of an element, gathered once per pass (components are found by
// type, which is the costly part of a pass over a long list).
struct Parts {
  RectTransform* rt = nullptr;
  const LayoutElement* element = nullptr;
  LayoutGroup* group = nullptr;
  ContentSizeFitter* fitter = nullptr;
  const UiText* text = nullptr;
  // Set once `preferred` has been worked out in this pass; place() clears it when the element gets
  // another size.
  bool hasPreferred = false;
  Vec2 preferred{0, 0};
};

// The running pass's parts by element (nullptr outside a pass).
std::unordered_map<const GameObject*, Parts>* passCache = nullptr;

// Takes the first component of each kind. A RectTransform counts even when disabled, as its test
// comes before the enabled() check; the other kinds must be enabled.
Parts gather(const GameObject& o) {
  Parts p;
  for (auto& c : o.components()) {
    if (c->destroyed()) continue;
    Component* k = c.get();
    if (!p.rt)
      if (auto* r = dynamic_cast<RectTransform*>(k)) {
        p.rt = r;
        continue;
      }
    if (!k->enabled()) continue;
    if (!p.element)
      if (auto* e = dynamic_cast<LayoutElement*>(k)) {
        p.element = e;
        continue;
      }
    if (!p.group)
      if (auto* g = dynamic_cast<LayoutGroup*>(k)) {
        p.group = g;
        continue;
      }
    if (!p.fitter)
      if (auto* f = dynamic_cast<ContentSizeFitter*>(k)) {
        p.fitter = f;
        continue;
      }
    if (!p.text)
      if (auto* t = dynamic_cast<UiText*>(k)) p.text = t;
  }
  return p;
}

// Outside a pass the result lives in `scratch`, so the caller must keep that alive as long as the
// reference. Inside a pass callers hold the reference while recursion adds more elements, which
// works because an unordered_map never moves its elements when it grows.
Parts& partsOf(const GameObject& o, Parts& scratch) {
  if (!passCache) return scratch = gather(o);
  auto it = passCache->find(&o);
  if (it == passCache->end()) it = passCache->emplace(&o, gather(o)).first;
  return it->second;
}

const LayoutGroup* groupOf(const GameObject& o) {
  Parts s;
  return partsOf(o, s).group;
}

ContentSizeFitter* fitterOf(const GameObject& o) {
  Parts s;
  return partsOf(o, s).fitter;
}

// The size of a child inside a parent of size `ps` (what RectTransform::rect gives,
// without walking up to the canvas again), and its local rectangle.
Vec2 sizeIn(const RectTransform& rt, Vec2 ps) { return (rt.anchorMax - rt.anchorMin) * ps + rt.sizeDelta; }
// Local coordinates have their origin at the pivot: a width of 100 with pivot x 0.5 starts at -50.
Rect rectFor(const RectTransform& rt, Vec2 size) { return {-rt.pivot.x * size.x, -rt.pivot.y * size.y, size.x, size.y}; }

// Declared early because the measuring is recursive: fitted asks preferredOf, which asks a group,
// which measures its children through fitted again.
Vec2 preferredOf(const GameObject& o, Vec2 ownSize);

// An element's size once its own fitter has run.
Vec2 fitted(const GameObject& o, const Parts& parts, Vec2 size) {
  if (!parts.fitter) return size;
  Vec2 pref = preferredOf(o, size);
  if (parts.fitter->horizontalFit == ContentSizeFitter::Fit::PreferredSize) size.x = pref.x;
  if (parts.fitter->verticalFit == ContentSizeFitter::Fit::PreferredSize) size.y = pref.y;
  return size;
}

// A group's answer goes before a text's, and the LayoutElement overrides either one axis at a
// time. The minimum is applied last, so preferredWidth 80 with minWidth 100 gives 100.
Vec2 preferredOf(const GameObject& o, Vec2 ownSize) {
  Parts scratch;
  Parts& parts = partsOf(o, scratch);
  // Within a pass `ownSize` matters only for the first call; later calls get the stored size until
  // place() clears it.
  if (parts.hasPreferred) return parts.preferred;
  Vec2 p = ownSize;
  if (parts.group) {
    p = parts.group->preferredFor(ownSize);
  } else if (parts.text) {
    p = parts.text->preferredSize();
  }
  if (const LayoutElement* e = parts.element) {
    if (e->preferredWidth >= 0) p.x = e->preferredWidth;
    if (e->preferredHeight >= 0) p.y = e->preferredHeight;
    if (e->minWidth >= 0) p.x = std::max(p.x, e->minWidth);
    if (e->minHeight >= 0) p.y = std::max(p.y, e->minHeight);
  }
  parts.preferred = p;
  parts.hasPreferred = true;
  return p;
}

// The children that take part, with their preferred and current (fitted) sizes inside a
// parent of size `ownSize`.
std::vector<Child> childrenOf(const GameObject& o, Vec2 ownSize) {
  std::vector<Child> out;
  for (Transform* t : o.transform().children()) {
    GameObject& c = t->gameObject();
    if (!c.activeSelf() || c.destroyed()) continue;
    Parts scratch;
    const Parts& parts = partsOf(c, scratch);
    if (!parts.rt) continue;
    const LayoutElement* e = parts.element;
    if (e && e->ignoreLayout) continue;
    Vec2 flex{e && e->flexibleWidth > 0 ? e->flexibleWidth : 0, e && e->flexibleHeight > 0 ? e->flexibleHeight : 0};
    // The child's fitted size comes first because its preferred size may depend on it, as with a
    // grid that fits its columns to its width.
    Vec2 current = fitted(c, parts, sizeIn(*parts.rt, ownSize));
    out.push_back({parts.rt, preferredOf(c, current), current, flex});
  }
  return out;
}

// Puts a child's rectangle at (x, yTop) from the parent's top-left corner, with `size`.
void place(RectTransform& rt, const Rect& parent, float x, float yTop, Vec2 size) {
  // With both anchors on one point the parent's size adds nothing, so sizeDelta is the child's
  // full size.
  rt.anchorMin = rt.anchorMax = {0, 1};
  // A preferred size measured at the old size may no longer hold, so it is measured again when
  // next asked for.
  if (rt.sizeDelta != size && passCache)
    if (auto it = passCache->find(&rt.gameObject()); it != passCache->end()) it->second.hasPreferred = false;
  rt.sizeDelta = size;
  // Converts the corner into the pivot's position, with y upwards: a 100 by 40 child with a
  // centred pivot, placed at (10, 20), gets (60, -40).
  rt.setAnchoredPosition({x + rt.pivot.x * size.x, -(yTop + (1 - rt.pivot.y) * size.y)}, parent);
}

// Where spare space goes along x (0 left, 1 right) and along y measured downwards
// (0 top, 1 bottom).
Vec2 alignFraction(TextAnchor a) {
  // Relies on the order of TextAnchor, three per row: LowerCenter is 7, so 7 % 3 = 1 gives 0.5
  // across and 7 / 3 = 2 gives 1 down.
  int i = static_cast<int>(a);
  return {float(i % 3) / 2, float(i / 3) / 2};
}

Vec2 innerSize(const LayoutGroup& g, Vec2 own) {
  return {std::max(0.f, own.x - g.padding.left - g.padding.right), std::max(0.f, own.y - g.padding.top - g.padding.bottom)};
}

// Lays out `o`, whose local rectangle is `own`, and everything below it.
void layoutNode(GameObject& o, long frame, Rect own) {
  if (!o.activeSelf() || o.destroyed()) return;
  Parts scratch;
  Parts& parts = partsOf(o, scratch);
  // The fitter must run before the group, which would otherwise arrange its children in a
  // rectangle about to change.
  if (parts.fitter && parts.rt) {
    parts.fitter->laidOutFrame = frame;
    Vec2 size = fitted(o, parts, own.size());
    if (size != own.size()) {
      parts.rt->setSize(size);
      parts.rt->relayout();
      own = rectFor(*parts.rt, size);
    }
  }
  if (parts.group) {
    // Marks the group as done, so its own onLateFrame does nothing more this frame.
    parts.group->laidOutFrame = frame;
    parts.group->arrangeIn(own);
  }
  for (Transform* t : o.transform().children()) {
    GameObject& c = t->gameObject();
    auto* rt = c.getComponent<RectTransform>();
    // Read after arrangeIn, so the child's new size is used. A child without a RectTransform
    // passes its parent's rectangle on to what lies below it.
    layoutNode(c, frame, rt ? rectFor(*rt, sizeIn(*rt, own.size())) : own);
  }
}

// True when a group or fitter above `o` lays out o's subtree already.
bool laidOutFromAbove(const GameObject& o) {
  // Looks past plain elements in between, since layoutNode descends through those as well.
  for (Transform* p = o.transform().parent(); p; p = p->parent())
    if (p->gameObject().activeSelf() && (groupOf(p->gameObject()) || fitterOf(p->gameObject()))) return true;
  return false;
}

Rect rectOf(const GameObject& o) {
  auto* rt = o.getComponent<RectTransform>();
  return rt ? rt->rect() : Rect{};
}

}  // namespace

Vec2 layoutPreferredSize(const GameObject& o) { return preferredOf(o, rectOf(o).size()); }

void layoutSubtree(GameObject& root) {
  std::unordered_map<const GameObject*, Parts> cache;
  // The previous cache is put back at the end, so a pass started inside another leaves the outer
  // one its own cache, and the pointer never outlives the local map.
  auto* outer = passCache;
  passCache = &cache;
  layoutNode(root, root.world().time().frameCount, rectOf(root));
  passCache = outer;
}

Vec2 LayoutGroup::preferredSize() const { return preferredFor(rectOf(gameObject()).size()); }
void LayoutGroup::arrange() { arrangeIn(rectOf(gameObject())); }

// Once per frame: a scroll view or an outer group may have laid this one out already.
void LayoutGroup::onLateFrame() {
  // A fitter on the same object starts the pass instead, because layoutNode runs both in the right
  // order. A nested group whose turn comes first leaves the work to the one above it.
  if (laidOutFrame == world().time().frameCount || fitterOf(gameObject()) || laidOutFromAbove(gameObject())) return;
  layoutSubtree(gameObject());
}

void ContentSizeFitter::onLateFrame() {
  if (laidOutFrame == world().time().frameCount || laidOutFromAbove(gameObject())) return;
  layoutSubtree(gameObject());
}

// ---- rows and columns

Vec2 HorizontalOrVerticalLayoutGroup::preferredFor(Vec2 ownSize) const {
  // `a` is the main axis and `c` the cross axis as Vec2 indices (0 is x, 1 is y), so one body
  // serves rows and columns.
  const int a = vertical_ ? 1 : 0, c = 1 - a;
  const bool control[2] = {childControlWidth, childControlHeight};
  auto children = childrenOf(gameObject(), ownSize);
  Vec2 sum{0, 0};
  for (auto& ch : children) {
    // Sizes add up along the main axis and the largest counts across it. Widths 50 and 70 with
    // spacing 10 and padding 5 on both sides need 140. The choice between preferred and current
    // must match arrangeIn, or a fitted group would come out too large or too small.
    sum[a] += control[a] ? ch.preferred[a] : ch.current[a];
    sum[c] = std::max(sum[c], control[c] ? ch.preferred[c] : ch.current[c]);
  }
  if (children.size() > 1) sum[a] += spacing * float(children.size() - 1);
  return sum + Vec2(padding.left + padding.right, padding.top + padding.bottom);
}

void HorizontalOrVerticalLayoutGroup::arrangeIn(const Rect& own) {
  const int a = vertical_ ? 1 : 0, c = 1 - a;
  const bool control[2] = {childControlWidth, childControlHeight};
  const bool expand[2] = {childForceExpandWidth, childForceExpandHeight};
  auto children = childrenOf(gameObject(), own.size());
  if (children.empty()) return;
  const Vec2 inner = innerSize(*this, own.size());
  const Vec2 align = alignFraction(childAlignment);

  std::vector<float> size(children.size()), slot(children.size());
  float total = spacing * float(children.size() - 1), weights = 0;
  for (size_t i = 0; i < children.size(); ++i) {
    size[i] = control[a] ? children[i].preferred[a] : children[i].current[a];
    total += size[i];
    // Force-expand gives each child a weight of at least 1; a larger flexible size keeps its own.
    weights += std::max(children[i].flexible[a], expand[a] ? 1.f : 0.f);
  }
  float spare = inner[a] - total, start = 0;
  for (size_t i = 0; i < children.size(); ++i) {
    slot[i] = size[i];
    // Spare space is shared by weight: 100 units at weights 3 and 1 become 75 and 25. When space
    // is short nothing shrinks and the children run past the end.
    if (spare > 0 && weights > 0) {
      slot[i] += spare * std::max(children[i].flexible[a], expand[a] ? 1.f : 0.f) / weights;
      // A controlled child grows with its slot; another keeps its size and is aligned inside the
      // wider slot below.
      if (control[a]) size[i] = slot[i];
    }
  }
  // The row as a whole is aligned only when no child takes the spare space.
  if (spare > 0 && weights <= 0) start = spare * align[a];

  float pos = start;
  for (size_t i = 0; i < children.size(); ++i) {
    const Child& ch = children[i];
    float cross = control[c] ? ((expand[c] || ch.flexible[c] > 0) ? inner[c] : std::min(ch.preferred[c], inner[c]))
                             : ch.current[c];
    // A child larger than the inner size starts at the padding edge instead of at a negative
    // offset.
    float crossPos = std::max(0.f, inner[c] - cross) * align[c];
    float inSlot = (slot[i] - size[i]) * align[a];
    Vec2 at, sz;
    at[a] = pos + inSlot;
    at[c] = crossPos;
    sz[a] = size[i];
    sz[c] = cross;
    place(*ch.rt, own, padding.left + at.x, padding.top + at.y, sz);
    pos += slot[i] + spacing;
  }
}

// ---- grid

void GridLayoutGroup::gridShape(int n, Vec2 ownSize, int& columns, int& rows) const {
  // No children means a 0 by 0 grid, which arrangeIn tests before it divides by either count.
  columns = rows = 0;
  if (n <= 0) return;
  const Vec2 inner = innerSize(*this, ownSize);
  auto fit = [](float space, float cell, float gap) {
    // n cells need n * cell + (n - 1) * gap, hence the added gap: 320 units with cells of 100 and
    // gaps of 10 hold 330 / 110 = 3. The 0.001 keeps rounding from losing a cell that fits
    // exactly, and the lower bound prevents a division by zero.
    return std::max(1, static_cast<int>(std::floor((space + gap + 0.001f) / std::max(1e-3f, cell + gap))));
  };
  if (constraint == Constraint::FixedColumnCount) {
    columns = std::max(1, constraintCount);
    // Rounds up: 7 children in 3 columns need (7 + 2) / 3 = 3 rows.
    rows = (n + columns - 1) / columns;
  } else if (constraint == Constraint::FixedRowCount) {
    rows = std::max(1, constraintCount);
    columns = (n + rows - 1) / rows;
  } else if (startAxis == Axis::Horizontal) {
    // Capped at n so that the block is no wider than its children and aligns properly; a fixed
    // count is not capped.
    columns = std::min(n, fit(inner.x, cellSize.x, spacing.x));
    rows = (n + columns - 1) / columns;
  } else {
    rows = std::min(n, fit(inner.y, cellSize.y, spacing.y));
    columns = (n + rows - 1) / rows;
  }
}

Vec2 GridLayoutGroup::preferredFor(Vec2 ownSize) const {
  int n = 0;
  for (Transform* t : transform().children()) {
    const GameObject& c = t->gameObject();
    auto* e = c.getComponent<LayoutElement>();
    // Only the number of children matters, so none is measured. The conditions must match those in
    // childrenOf, or the measured grid would differ from the arranged one.
    if (c.activeSelf() && !c.destroyed() && c.getComponent<RectTransform>() && !(e && e->enabled() && e->ignoreLayout)) ++n;
  }
  int cols, rows;
  gridShape(n, ownSize, cols, rows);
  // An empty grid has 0 columns, and without the max it would subtract one spacing.
  Vec2 block{cols * cellSize.x + std::max(0, cols - 1) * spacing.x, rows * cellSize.y + std::max(0, rows - 1) * spacing.y};
  return block + Vec2(padding.left + padding.right, padding.top + padding.bottom);
}

void GridLayoutGroup::arrangeIn(const Rect& own) {
  auto children = childrenOf(gameObject(), own.size());
  int cols, rows;
  gridShape(static_cast<int>(children.size()), own.size(), cols, rows);
  if (cols == 0) return;
  const Vec2 inner = innerSize(*this, own.size());
  const Vec2 align = alignFraction(childAlignment);
  Vec2 block{cols * cellSize.x + (cols - 1) * spacing.x, rows * cellSize.y + (rows - 1) * spacing.y};
  // A block larger than the inner space starts at the padding edge whatever the alignment.
  Vec2 start = glm::max(inner - block, Vec2(0)) * align;
  for (size_t i = 0; i < children.size(); ++i) {
    int n = static_cast<int>(i);
    // With 3 columns, child 4 lands in column 1 of row 1. Filling by columns divides by the row
    // count instead: with 2 rows, child 3 lands in column 1, row 1.
    int col = startAxis == Axis::Horizontal ? n % cols : n / rows;
    int row = startAxis == Axis::Horizontal ? n / cols : n % rows;
    place(*children[i].rt, own, padding.left + start.x + col * (cellSize.x + spacing.x),
          padding.top + start.y + row * (cellSize.y + spacing.y), cellSize);
  }
}

}  // namespace kv
