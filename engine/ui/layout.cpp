#include "engine/ui/layout.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace kv {

namespace {

struct Child {
  RectTransform* rt;
  Vec2 preferred, current, flexible;
};

const LayoutElement* elementOf(const GameObject& o) {
  auto* e = o.getComponent<LayoutElement>();
  return e && e->enabled() ? e : nullptr;
}

LayoutGroup* groupOf(const GameObject& o) {
  auto* g = o.getComponent<LayoutGroup>();
  return g && g->enabled() && !g->destroyed() ? g : nullptr;
}

ContentSizeFitter* fitterOf(const GameObject& o) {
  auto* f = o.getComponent<ContentSizeFitter>();
  return f && f->enabled() && !f->destroyed() ? f : nullptr;
}


// A child's own size as it will be once its fitter has run: groups read it before they
// reach the child, so a fitted child counts with its new size in the same pass.
Vec2 fittedSize(const GameObject& c, const RectTransform& rt) {
  Vec2 s = rt.size();
  if (auto* f = fitterOf(c)) {
    Vec2 pref = layoutPreferredSize(c);
    if (f->horizontalFit == ContentSizeFitter::Fit::PreferredSize) s.x = pref.x;
    if (f->verticalFit == ContentSizeFitter::Fit::PreferredSize) s.y = pref.y;
  }
  return s;
}

std::vector<Child> childrenOf(const GameObject& o) {
  std::vector<Child> out;
  for (Transform* t : o.transform().children()) {
    GameObject& c = t->gameObject();
    if (!c.activeSelf() || c.destroyed()) continue;
    auto* rt = c.getComponent<RectTransform>();
    if (!rt) continue;
    const LayoutElement* e = elementOf(c);
    if (e && e->ignoreLayout) continue;
    Vec2 flex{e && e->flexibleWidth > 0 ? e->flexibleWidth : 0, e && e->flexibleHeight > 0 ? e->flexibleHeight : 0};
    out.push_back({rt, layoutPreferredSize(c), fittedSize(c, *rt), flex});
  }
  return out;
}

// Puts a child's rectangle at (x, yTop) from the parent's top-left corner, with `size`.
void place(RectTransform& rt, float x, float yTop, Vec2 size) {
  rt.anchorMin = rt.anchorMax = {0, 1};
  rt.sizeDelta = size;
  rt.setAnchoredPosition({x + rt.pivot.x * size.x, -(yTop + (1 - rt.pivot.y) * size.y)});
}

// Where spare space goes along x (0 left, 1 right) and along y measured downwards
// (0 top, 1 bottom).
Vec2 alignFraction(TextAnchor a) {
  int i = static_cast<int>(a);
  return {float(i % 3) / 2, float(i / 3) / 2};
}

Vec2 innerSize(const LayoutGroup& g) {
  auto* rt = g.getComponent<RectTransform>();
  Vec2 s = rt ? rt->size() : Vec2(0);
  return {std::max(0.f, s.x - g.padding.left - g.padding.right), std::max(0.f, s.y - g.padding.top - g.padding.bottom)};
}

void layoutNode(GameObject& o) {
  if (!o.activeSelf() || o.destroyed()) return;
  if (fitterOf(o)) {
    if (auto* rt = o.getComponent<RectTransform>()) {
      Vec2 size = fittedSize(o, *rt);
      if (size != rt->size()) {
        rt->setSize(size);
        rt->relayout();
      }
    }
  }
  if (auto* g = groupOf(o)) g->arrange();
  for (Transform* t : o.transform().children()) layoutNode(t->gameObject());
}

// True when a group or fitter above `o` lays out o's subtree already.
bool laidOutFromAbove(const GameObject& o) {
  for (Transform* p = o.transform().parent(); p; p = p->parent())
    if (p->gameObject().activeSelf() && (groupOf(p->gameObject()) || fitterOf(p->gameObject()))) return true;
  return false;
}

}  // namespace

Vec2 layoutPreferredSize(const GameObject& o) {
  auto* rt = o.getComponent<RectTransform>();
  Vec2 p = rt ? rt->size() : Vec2(0);
  if (auto* g = groupOf(o)) {
    p = g->preferredSize();
  } else if (auto* t = o.getComponent<UiText>(); t && t->enabled()) {
    p = t->preferredSize();
  }
  if (const LayoutElement* e = elementOf(o)) {
    if (e->preferredWidth >= 0) p.x = e->preferredWidth;
    if (e->preferredHeight >= 0) p.y = e->preferredHeight;
    if (e->minWidth >= 0) p.x = std::max(p.x, e->minWidth);
    if (e->minHeight >= 0) p.y = std::max(p.y, e->minHeight);
  }
  return p;
}

void layoutSubtree(GameObject& root) { layoutNode(root); }

void LayoutGroup::onLateFrame() {
  if (fitterOf(gameObject()) || laidOutFromAbove(gameObject())) return;
  layoutNode(gameObject());
}

void ContentSizeFitter::onLateFrame() {
  if (laidOutFromAbove(gameObject())) return;
  layoutNode(gameObject());
}

// ---- rows and columns

Vec2 HorizontalOrVerticalLayoutGroup::preferredSize() const {
  const int a = vertical_ ? 1 : 0, c = 1 - a;
  const bool control[2] = {childControlWidth, childControlHeight};
  auto children = childrenOf(gameObject());
  Vec2 sum{0, 0};
  for (auto& ch : children) {
    sum[a] += control[a] ? ch.preferred[a] : ch.current[a];
    sum[c] = std::max(sum[c], control[c] ? ch.preferred[c] : ch.current[c]);
  }
  if (children.size() > 1) sum[a] += spacing * float(children.size() - 1);
  return sum + Vec2(padding.left + padding.right, padding.top + padding.bottom);
}

void HorizontalOrVerticalLayoutGroup::arrange() {
  const int a = vertical_ ? 1 : 0, c = 1 - a;
  const bool control[2] = {childControlWidth, childControlHeight};
  const bool expand[2] = {childForceExpandWidth, childForceExpandHeight};
  auto children = childrenOf(gameObject());
  if (children.empty()) return;
  const Vec2 inner = innerSize(*this);
  const Vec2 align = alignFraction(childAlignment);

  std::vector<float> size(children.size()), slot(children.size());
  float total = spacing * float(children.size() - 1), weights = 0;
  for (size_t i = 0; i < children.size(); ++i) {
    size[i] = control[a] ? children[i].preferred[a] : children[i].current[a];
    total += size[i];
    weights += std::max(children[i].flexible[a], expand[a] ? 1.f : 0.f);
  }
  float spare = inner[a] - total, start = 0;
  for (size_t i = 0; i < children.size(); ++i) {
    slot[i] = size[i];
    if (spare > 0 && weights > 0) {
      slot[i] += spare * std::max(children[i].flexible[a], expand[a] ? 1.f : 0.f) / weights;
      if (control[a]) size[i] = slot[i];
    }
  }
  if (spare > 0 && weights <= 0) start = spare * align[a];

  float pos = start;
  for (size_t i = 0; i < children.size(); ++i) {
    const Child& ch = children[i];
    float cross = control[c] ? ((expand[c] || ch.flexible[c] > 0) ? inner[c] : std::min(ch.preferred[c], inner[c]))
                             : ch.current[c];
    float crossPos = std::max(0.f, inner[c] - cross) * align[c];
    float inSlot = (slot[i] - size[i]) * align[a];
    Vec2 at, sz;
    at[a] = pos + inSlot;
    at[c] = crossPos;
    sz[a] = size[i];
    sz[c] = cross;
    place(*ch.rt, padding.left + at.x, padding.top + at.y, sz);
    pos += slot[i] + spacing;
  }
}

// ---- grid

void GridLayoutGroup::gridShape(int n, int& columns, int& rows) const {
  columns = rows = 0;
  if (n <= 0) return;
  const Vec2 inner = innerSize(*this);
  auto fit = [](float space, float cell, float gap) {
    return std::max(1, static_cast<int>(std::floor((space + gap + 0.001f) / std::max(1e-3f, cell + gap))));
  };
  if (constraint == Constraint::FixedColumnCount) {
    columns = std::max(1, constraintCount);
    rows = (n + columns - 1) / columns;
  } else if (constraint == Constraint::FixedRowCount) {
    rows = std::max(1, constraintCount);
    columns = (n + rows - 1) / rows;
  } else if (startAxis == Axis::Horizontal) {
    columns = std::min(n, fit(inner.x, cellSize.x, spacing.x));
    rows = (n + columns - 1) / columns;
  } else {
    rows = std::min(n, fit(inner.y, cellSize.y, spacing.y));
    columns = (n + rows - 1) / rows;
  }
}

Vec2 GridLayoutGroup::preferredSize() const {
  int cols, rows;
  gridShape(static_cast<int>(childrenOf(gameObject()).size()), cols, rows);
  Vec2 block{cols * cellSize.x + std::max(0, cols - 1) * spacing.x, rows * cellSize.y + std::max(0, rows - 1) * spacing.y};
  return block + Vec2(padding.left + padding.right, padding.top + padding.bottom);
}

void GridLayoutGroup::arrange() {
  auto children = childrenOf(gameObject());
  int cols, rows;
  gridShape(static_cast<int>(children.size()), cols, rows);
  if (cols == 0) return;
  const Vec2 inner = innerSize(*this);
  const Vec2 align = alignFraction(childAlignment);
  Vec2 block{cols * cellSize.x + (cols - 1) * spacing.x, rows * cellSize.y + (rows - 1) * spacing.y};
  Vec2 start = glm::max(inner - block, Vec2(0)) * align;
  for (size_t i = 0; i < children.size(); ++i) {
    int n = static_cast<int>(i);
    int col = startAxis == Axis::Horizontal ? n % cols : n / rows;
    int row = startAxis == Axis::Horizontal ? n / cols : n % rows;
    place(*children[i].rt, padding.left + start.x + col * (cellSize.x + spacing.x),
          padding.top + start.y + row * (cellSize.y + spacing.y), cellSize);
  }
}

}  // namespace kv
