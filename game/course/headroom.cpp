/*
 * Builds an oriented world box for a piece and tests two such boxes for overlap. The box is
 * gathered in the piece's own space, so a turned piece keeps a tight fit, then carried to world
 * space as centre, unit axes and half extents. A piece without mesh bounds keeps its empty flag
 * and overlaps nothing.
 */
#include "game/course/headroom.h"

#include <cmath>

#include "engine/physics/physics.h"

namespace kv {

bool isPickup(const GameObject& o) {
  for (const char* t : {"PickUp", "Coin", "Time", "Crystal", "Player"})
    if (o.compareTag(t)) return true;
  return false;
}

HeadroomBox headroomBox(const GameObject& piece, float above) {
  HeadroomBox b;
  Bounds local;
  if (!meshLocalBounds(piece, local)) return b;
  Mat4 m = piece.transform().localToWorld();
  // Solid parts that stick out of the deck's box (side walls, pillars) count too.
  Mat4 toPiece = glm::inverse(m);
  for (Collider* c : const_cast<GameObject&>(piece).getComponentsInChildren<Collider>(true)) {
    GameObject& part = c->gameObject();
    if (&part == &piece || c->isTrigger || isPickup(part)) continue;
    Bounds pb;
    if (!meshLocalBounds(part, pb)) continue;
    Mat4 rel = toPiece * part.transform().localToWorld();
    // Each bit of i picks max or min on one axis: 5 gives max x, min y, max z. All eight corners
    // are needed because the part may be turned relative to the piece.
    for (int i = 0; i < 8; ++i) {
      Vec3 corner((i & 1) ? pb.max.x : pb.min.x, (i & 2) ? pb.max.y : pb.min.y, (i & 4) ? pb.max.z : pb.min.z);
      local.encapsulate(Vec3(rel * Vec4(corner, 1)));
    }
  }
  Vec3 lo = local.min, hi = local.max;
  Vec3 col[3] = {Vec3(m[0]), Vec3(m[1]), Vec3(m[2])};
  float scale[3];
  for (int k = 0; k < 3; ++k) {
    scale[k] = glm::length(col[k]);
    b.axis[k] = scale[k] > 1e-9f ? col[k] / scale[k] : Vec3(k == 0, k == 1, k == 2);
  }
  // Raised in world units, whatever the piece's own scale.
  if (scale[1] > 1e-9f) hi.y += above / scale[1];
  // With a y scale of 2 and above = 3, hi.y grew by 1.5, so the centre and the half extent each
  // gain 1.5 world units: the top rises 3 and the bottom stays.
  Vec3 c = (lo + hi) * 0.5f, e = (hi - lo) * 0.5f;
  b.centre = Vec3(m * Vec4(c, 1));
  for (int k = 0; k < 3; ++k) b.half[k] = e[k] * scale[k];
  Vec3 r{0, 0, 0};
  for (int k = 0; k < 3; ++k) r += glm::abs(b.axis[k]) * b.half[k];
  b.aabb = Bounds{b.centre - r, b.centre + r};
  b.empty = false;
  return b;
}

bool headroomOverlap(const HeadroomBox& a, const HeadroomBox& b, float slack) {
  if (a.empty || b.empty) return false;
  // A cheap rejection on the world boxes before the costlier axis tests.
  for (int k = 0; k < 3; ++k)
    if (a.aabb.min[k] > b.aabb.max[k] - slack || b.aabb.min[k] > a.aabb.max[k] - slack) return false;
  Vec3 d = b.centre - a.centre;
  auto separated = [&](const Vec3& axis) {
    float len = glm::length(axis);
    if (len < 1e-6f) return false;  // parallel edges: covered by the face axes
    Vec3 n = axis / len;
    float ra = 0, rb = 0;
    for (int k = 0; k < 3; ++k) {
      ra += a.half[k] * std::fabs(glm::dot(a.axis[k], n));
      rb += b.half[k] * std::fabs(glm::dot(b.axis[k], n));
    }
    // Two half extents of 0.5 with centres 0.98 apart overlap by 0.02; 0.98 exceeds 1 - 0.03, so
    // they count as separated.
    return std::fabs(glm::dot(d, n)) > ra + rb - slack;
  };
  // One separating axis is enough to clear the pair; the candidates are both boxes' face axes,
  // then the nine edge cross products.
  for (int k = 0; k < 3; ++k)
    if (separated(a.axis[k]) || separated(b.axis[k])) return false;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      if (separated(glm::cross(a.axis[i], b.axis[j]))) return false;
  return true;
}

}  // namespace kv
