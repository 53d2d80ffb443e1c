/*
 * Positions the booster group, its buttons and the stick for a numbered layout, and keeps the
 * orientation policy in one variable shared by the whole program. Missing objects or children are
 * skipped, so a screen with only some of the controls can use it.
 */
#include "game/shell/control_layout.h"

#include "engine/ui/rect_transform.h"

namespace kv {
namespace {

OrientationPolicy gOrientation = OrientationPolicy::AutoLandscape;

void place(GameObject* o, Vec2 anchor, Vec2 position) {
  auto* rt = o ? o->getComponent<RectTransform>() : nullptr;
  if (!rt) return;
  // Equal anchors pin the rectangle to one point of its parent, and the position is then an offset
  // from that point, so the anchors are set first.
  rt->anchorMin = anchor;
  rt->anchorMax = anchor;
  rt->setAnchoredPosition(position);
}

void local(GameObject* group, const char* child, Vec2 position) {
  if (!group) return;
  if (Transform* t = group->transform().find(child)) t->setLocalPosition({position.x, position.y, 0});
}

}  // namespace

OrientationPolicy orientationPolicy() { return gOrientation; }
void setOrientationPolicy(OrientationPolicy policy) { gOrientation = policy; }
// Only records the policy; nothing here turns the screen.
void lockCurrentLandscape() { gOrientation = OrientationPolicy::LockedLandscapeLeft; }

void applyControlLayout(GameObject* boosters, GameObject* pad, int state) {
  switch (state) {
    // Boosters in the left corner, stick in the right; state 1 mirrors this.
    case 0:
      place(boosters, {0, 0}, {145, 145});
      local(boosters, "ButtonSpeed", {300, 0});
      local(boosters, "ButtonJump", {0, 300});
      local(boosters, "ButtonShield", {0, 0});
      place(pad, {1, 0}, {-500, 50});
      break;
    case 1:
      place(boosters, {1, 0}, {-145, 145});
      local(boosters, "ButtonSpeed", {-300, 0});
      local(boosters, "ButtonJump", {0, 300});
      local(boosters, "ButtonShield", {0, 0});
      place(pad, {0, 0}, {50, 50});
      break;
    // Boosters centred with the buttons in a row; the stick stays where it was.
    case 2:
      place(boosters, {0.5f, 0}, {0, 145});
      local(boosters, "ButtonSpeed", {-350, 0});
      local(boosters, "ButtonJump", {350, 0});
      local(boosters, "ButtonShield", {0, 0});
      break;
    default:
      break;
  }
}

}  // namespace kv
