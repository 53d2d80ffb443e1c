// The root of a UI tree, and the modifiers of a subtree.
#pragma once
#include "engine/core/object.h"
#include "engine/ui/rect_transform.h"

namespace kv {

// A screen-space canvas: its RectTransform covers the screen, sized in canvas units so
// that the reference resolution fills the screen when `matchWidthOrHeight` is 0 (width)
// or 1 (height); in between the scale is blended logarithmically. With `fitReference`
// (the default) the blend is capped so that the canvas is never smaller than the
// reference resolution in either direction (the whole reference area fits on the screen,
// as on a 16:9 one; wider or lower screens get room at the sides or above). Canvases draw in
// increasing sortingOrder (later on top), each in its hierarchy order. A canvas below
// another canvas is part of its parent's drawing unless overrideSorting is set.
class Canvas final : public Component {
  KV_COMPONENT(Canvas)
 public:
  Vec2 referenceResolution{1920, 1080};
  float matchWidthOrHeight = 0.5f;
  bool fitReference = true;
  int sortingOrder = 0;
  bool overrideSorting = false;

  // Pixels per canvas unit on the current screen.
  float scaleFactor() const;
  Vec2 screenSize() const;
  bool isRootCanvas() const;
};

// Multiplies the alpha of every graphic below it; interactable false makes the
// selectables below unresponsive; blocksRaycasts false lets the pointer pass through.
// Nested groups combine (alpha multiplied, flags and-ed) unless ignoreParentGroups.
class CanvasGroup final : public Component {
  KV_COMPONENT(CanvasGroup)
 public:
  float alpha = 1;
  bool interactable = true;
  bool blocksRaycasts = true;
  bool ignoreParentGroups = false;
};

// Clips what is drawn below it to its rectangle, and limits raycasts to it.
class RectMask final : public Component {
  KV_COMPONENT(RectMask)
};

// The combined groups above an object (including its own).
struct GroupState {
  float alpha = 1;
  bool interactable = true;
  bool blocksRaycasts = true;
};
GroupState groupStateOf(const GameObject& object);

}  // namespace kv
