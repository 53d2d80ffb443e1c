// Building a panel in code rather than in content (the game service's views and sign-in
// panel, the advert overlay, any later one): the few steps every such panel repeats,
// done one way. Objects are made as a building (no lifecycle calls) and come alive
// together when the caller finishes building the root (World::finishBuilding), so each
// is laid out from its first frame.
#pragma once
#include <string>

#include "engine/core/world.h"
#include "engine/math/geometry.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"

namespace kv::panel {

// A new object under `parent`, in the building until the root is finished.
GameObject* child(World& w, const char* name, GameObject* parent);
// A fixed-size rectangle at `pos` from `anchor` (a point of the parent, 0..1).
RectTransform* place(GameObject* o, Vec2 size, Vec2 pos = {0, 0}, Vec2 anchor = {0.5f, 0.5f});
// Fills the parent, `inset` in from each side.
RectTransform* stretch(GameObject* o, Vec2 inset = {0, 0});
// A plain or sprite image; "rounded" is drawn sliced so its corners keep their radius.
UiImage* image(GameObject* o, Color c, const std::string& sprite = {}, bool raycast = false);
// One line of text that shrinks (to half its size) rather than overflow.
UiText* label(GameObject* o, const std::string& s, float size, bool bold, TextAnchor a = TextAnchor::MiddleCenter,
              Color c = {1, 1, 1, 1});
// A root with a canvas of its own drawn at `sortingOrder` and a veil over the whole screen
// that takes every press meant for what lies below.
GameObject* overlayRoot(World& w, const char* name, int sortingOrder, Color veil);

}  // namespace kv::panel
