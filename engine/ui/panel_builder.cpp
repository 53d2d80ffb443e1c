/*
 * The helpers compose a panel piece by piece: child makes an object, place or stretch gives it a
 * rectangle, and image or label adds what is drawn. Each returned component can still be adjusted
 * before the caller finishes the root.
 */
#include "engine/ui/panel_builder.h"

#include "engine/ui/canvas.h"

namespace kv::panel {

GameObject* child(World& w, const char* name, GameObject* parent) {
  return w.createObject(name, &parent->transform(), true);
}

RectTransform* place(GameObject* o, Vec2 size, Vec2 pos, Vec2 anchor) {
  auto* rt = o->addComponent<RectTransform>();
  rt->anchorMin = rt->anchorMax = anchor;
  rt->sizeDelta = size;
  // The position is only stored here, because turning it into a local position needs the parent's
  // frame; RectTransform::onCreate does that.
  rt->initialAnchoredPosition = pos;
  rt->hasInitialPosition = true;
  return rt;
}

RectTransform* stretch(GameObject* o, Vec2 inset) {
  auto* rt = o->addComponent<RectTransform>();
  rt->anchorMin = {0, 0};
  rt->anchorMax = {1, 1};
  // With the anchors spanning the parent, sizeDelta is the difference from its size: inset {10,
  // 20} gives {-20, -40}, so a 600x300 parent yields 580x260.
  rt->sizeDelta = -inset * 2.f;
  return rt;
}

UiImage* image(GameObject* o, Color c, const std::string& sprite, bool raycast) {
  auto* img = o->addComponent<UiImage>();
  img->color = c;
  img->sprite = sprite;
  if (sprite == "rounded") img->type = ImageType::Sliced;
  img->raycastTarget = raycast;
  return img;
}

UiText* label(GameObject* o, const std::string& s, float size, bool bold, TextAnchor a, Color c) {
  auto* t = o->addComponent<UiText>();
  t->text = s;
  t->fontSize = size;
  t->bold = bold;
  t->alignment = a;
  t->bestFit = true;
  t->wrap = false;
  t->minSize = size * 0.5f;
  t->color = c;
  return t;
}

GameObject* overlayRoot(World& w, const char* name, int sortingOrder, Color veil) {
  GameObject* root = w.createObject(name, nullptr, true);
  root->addComponent<RectTransform>();
  root->addComponent<Canvas>()->sortingOrder = sortingOrder;
  GameObject* v = child(w, "Veil", root);
  stretch(v);
  image(v, veil, {}, true);
  return root;
}

}  // namespace kv::panel
