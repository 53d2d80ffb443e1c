/*
 * Turns a piece's mesh box into 24 world-space rays and tests other shapes against them. The
 * constructor sizes the arrays, then calcPositons transforms the eight corners and has calcRays
 * fill one slot per segment. Everything is taken from the piece's transform at that moment, so the
 * rays do not follow a piece that moves afterwards.
 */
#include "game/course/box_edges.h"

#include "game/course/module.h"

namespace kv {

BoxEdges::BoxEdges(Module& mod) {
  RAYSTAM = 24;
  // Must come before calcPositons, which writes into these slots by index.
  rays.assign(RAYSTAM, Ray{Vec3(0), Vec3(0)});
  distances.assign(RAYSTAM, 0.0f);
  bounds = mod.meshBounds();
  boxLowestPoint = mod.transform().position().y;
  calcPositons(mod);
}

void BoxEdges::calcPositons(Module& mod) {
  Vec3 c = bounds.center(), e = bounds.size() * 0.5f;
  Mat4 m = mod.transform().localToWorld();
  auto w = [&](float x, float y, float z) { return Vec3(m * Vec4(x, y, z, 1)); };
  Vec3 A = w(c.x - e.x, c.y + e.y, c.z - e.z);
  Vec3 B = w(c.x + e.x, c.y + e.y, c.z - e.z);
  Vec3 C = w(c.x - e.x, c.y - e.y, c.z - e.z);
  Vec3 D = w(c.x + e.x, c.y - e.y, c.z - e.z);
  Vec3 E = w(c.x - e.x, c.y + e.y, c.z + e.z);
  Vec3 F = w(c.x + e.x, c.y + e.y, c.z + e.z);
  Vec3 G = w(c.x - e.x, c.y - e.y, c.z + e.z);
  Vec3 H = w(c.x + e.x, c.y - e.y, c.z + e.z);
  // The first twelve pairs are the edges, the other twelve the face diagonals, two per face.
  const Vec3* pairs[24][2] = {{&A, &B}, {&B, &D}, {&D, &C}, {&C, &A}, {&E, &F}, {&F, &H}, {&H, &G}, {&G, &E},
                              {&A, &E}, {&B, &F}, {&D, &H}, {&C, &G}, {&A, &G}, {&G, &F}, {&F, &D}, {&D, &A},
                              {&A, &F}, {&G, &D}, {&C, &E}, {&E, &H}, {&H, &B}, {&B, &C}, {&C, &H}, {&E, &B}};
  for (int i = 0; i < 24; ++i) calcRays(i, *pairs[i][0], *pairs[i][1]);
  worldBox_ = Bounds{A, A};
  for (const Vec3* p : {&B, &C, &D, &E, &F, &G, &H}) worldBox_.encapsulate(*p);
}

void BoxEdges::calcRays(int pos, const Vec3& v1, const Vec3& v2) {
  Vec3 d = v1 - v2;
  float len = glm::length(d);
  distances[pos] = len;
  // A flat box makes some corners coincide; the zero direction avoids a division by zero, and hits
  // skips such a segment by its length.
  rays[pos] = Ray{v2, len > 0 ? d / len : Vec3(0)};
}

bool BoxEdges::hits(const Collider& shape) const {
  // Every segment lies inside worldBox_: when the shape's box is apart from it, no ray
  // can reach the shape, so the 24 casts are skipped with the same answer.
  Bounds s = shape.worldBounds();
  const float pad = 1e-3f;
  // A minimum above the maximum marks an empty box, which nothing can meet.
  if (s.min.x > s.max.x) return false;
  for (int k = 0; k < 3; ++k)
    if (s.min[k] > worldBox_.max[k] + pad || s.max[k] < worldBox_.min[k] - pad) return false;
  RaycastHit hit;
  for (int i = 0; i < RAYSTAM; ++i) {
    if (distances[i] <= 0) continue;
    if (shape.raycast(rays[i], hit, distances[i])) return true;
  }
  return false;
}

bool BoxEdges::sameBounds(const Bounds& a, const Bounds& b) {
  return glm::length(a.center() - b.center()) < 0.00001f && glm::length(a.size() * 0.5f - b.size() * 0.5f) < 0.00001f;
}

}  // namespace kv
