// The room a rolling ball needs over a course piece. The footprint test (BoxEdges) only
// finds pieces whose bodies cross; a piece one or two rises higher can still pass over
// another with the deck of one a ball's height above the other, and a ball under it is
// shut in, or dropped onto it from the start. Here every piece owns the box of its render
// mesh raised by the headroom a ball needs, and two pieces conflict when those boxes meet.
#pragma once
#include "engine/core/mesh.h"
#include "engine/core/object.h"

namespace kv {

// A ball of diameter 1 on a deck, its start two units above a floating gem, and a margin:
// nothing of another piece may come this close above a deck.
inline constexpr float kBallHeadroom = 3.0f;

// An oriented box in world space.
struct HeadroomBox {
  Vec3 centre{0, 0, 0};
  Vec3 axis[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};  // unit axes
  Vec3 half{0, 0, 0};                                // half extents along the axes
  Bounds aabb;                                       // world box around it
  bool empty = true;                                 // the piece has no render mesh
};

// The piece's render-mesh box at its current placement, grown over its solid parts (side
// walls stick out of the deck) and its top raised by `above` along the piece's up axis.
HeadroomBox headroomBox(const GameObject& piece, float above = kBallHeadroom);

// Pickups and the ball: things a ball passes through or is.
bool isPickup(const GameObject& o);

// True when the two boxes overlap by more than `slack` (separating axes). Pieces joined
// at a connector sit a hair apart and never conflict.
bool headroomOverlap(const HeadroomBox& a, const HeadroomBox& b, float slack = 0.03f);

}  // namespace kv
