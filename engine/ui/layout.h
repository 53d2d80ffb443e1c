// Layout groups: components that place and size the children of their RectTransform in
// a row, a column or a grid, and a fitter that sizes an element to what it contains.
// They run in the late-frame phase, before the UI lays out and draws: the outermost
// group or fitter of a subtree lays out that whole subtree top-down in one pass, so
// nested groups and fitters are settled in the same frame whatever their creation order.
//
// A child takes part when it is active, has a RectTransform and no LayoutElement with
// ignoreLayout. Its preferred size is, in order: the LayoutElement's preferred width or
// height when set (>= 0), the preferred size of its own layout group, the natural size
// of its text, else its current size. A group moves its children's anchors to its
// top-left corner, so the positions it writes stay valid when the group is resized.
#pragma once
#include "engine/core/object.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"

namespace kv {

struct Padding {
  float left = 0, right = 0, top = 0, bottom = 0;
};

// Per-child overrides of what the groups read.
class LayoutElement final : public Component {
  KV_COMPONENT(LayoutElement)
 public:
  bool ignoreLayout = false;
  float minWidth = -1, minHeight = -1;              // floor of the preferred size; -1: unset
  float preferredWidth = -1, preferredHeight = -1;  // -1: unset
  float flexibleWidth = -1, flexibleHeight = -1;    // share of the spare space; -1: unset
};

class LayoutGroup : public Component {
 public:
  Padding padding;
  TextAnchor childAlignment = TextAnchor::UpperLeft;

  // The size the group needs for its children (padding included), in canvas units.
  Vec2 preferredSize() const;
  // Places the direct children inside the current rectangle.
  void arrange();
  // The same for a given size or rectangle of the group's own (layout passes know them
  // and so never walk up to the canvas).
  virtual Vec2 preferredFor(Vec2 ownSize) const = 0;
  virtual void arrangeIn(const Rect& own) = 0;
  void onLateFrame() override;
  long laidOutFrame = -1;  // the frame of the last pass that reached this group
};

// A row (horizontal) or a column (vertical), children in hierarchy order.
// childControlWidth/Height: the group sets the children's size on that axis to their
// preferred size (plus their share of spare space along the main axis); otherwise it
// keeps their own size. childForceExpandWidth/Height: spare space is shared by every
// child (along the main axis) or fills the whole cross axis, instead of going only to
// children with a flexible size.
class HorizontalOrVerticalLayoutGroup : public LayoutGroup {
 public:
  float spacing = 0;
  bool childControlWidth = false, childControlHeight = false;
  bool childForceExpandWidth = false, childForceExpandHeight = false;

  Vec2 preferredFor(Vec2 ownSize) const override;
  void arrangeIn(const Rect& own) override;

 protected:
  explicit HorizontalOrVerticalLayoutGroup(bool vertical) : vertical_(vertical) {}

 private:
  bool vertical_;
};

class HorizontalLayoutGroup final : public HorizontalOrVerticalLayoutGroup {
  KV_COMPONENT(HorizontalLayoutGroup)
 public:
  HorizontalLayoutGroup() : HorizontalOrVerticalLayoutGroup(false) {}
};

class VerticalLayoutGroup final : public HorizontalOrVerticalLayoutGroup {
  KV_COMPONENT(VerticalLayoutGroup)
 public:
  VerticalLayoutGroup() : HorizontalOrVerticalLayoutGroup(true) {}
};

// Cells of cellSize in rows (startAxis Horizontal: left to right, then down) or columns
// (Vertical: top to bottom, then right). The count per row or column is constraintCount
// when constrained, else as many as fit in the current width (Horizontal) or height. The
// block of cells is placed by childAlignment.
class GridLayoutGroup final : public LayoutGroup {
  KV_COMPONENT(GridLayoutGroup)
 public:
  enum class Axis { Horizontal = 0, Vertical = 1 };
  enum class Constraint { Flexible = 0, FixedColumnCount = 1, FixedRowCount = 2 };
  Vec2 cellSize{100, 100};
  Vec2 spacing{0, 0};
  Axis startAxis = Axis::Horizontal;
  Constraint constraint = Constraint::Flexible;
  int constraintCount = 2;

  Vec2 preferredFor(Vec2 ownSize) const override;
  void arrangeIn(const Rect& own) override;
  // Columns and rows for n children when the grid is `ownSize` large.
  void gridShape(int n, Vec2 ownSize, int& columns, int& rows) const;
};

// Sizes its own RectTransform to its preferred size on the axes asked (anchors and pivot
// stay, so a list anchored at the top with pivot y 1 grows downwards).
class ContentSizeFitter final : public Component {
  KV_COMPONENT(ContentSizeFitter)
 public:
  enum class Fit { Unconstrained = 0, PreferredSize = 1 };
  Fit horizontalFit = Fit::Unconstrained;
  Fit verticalFit = Fit::Unconstrained;
  void onLateFrame() override;
  long laidOutFrame = -1;
};

// The preferred size of an element as the groups see it (see the header comment).
Vec2 layoutPreferredSize(const GameObject& element);
// Lays out the subtree at `root` now: fitters size their element, groups place their
// children, parents before children. Preferred sizes are worked out once per element
// and pass.
void layoutSubtree(GameObject& root);

}  // namespace kv
