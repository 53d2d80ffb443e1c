// The footprint the generator keeps for every piece it placed: 24 segments spanning the
// piece's render-mesh box in world space (the 12 edges and both diagonals of each face).
// A new piece overlaps a placed one when one of these segments passes through the new
// piece's collision shape.
#pragma once
#include <vector>

#include "engine/core/mesh.h"
#include "engine/physics/physics.h"

namespace kv {

class Module;

class BoxEdges {
 public:
  int RAYSTAM = 24;
  std::vector<Ray> rays;         // from each segment's v2 corner toward v1, unit direction
  std::vector<float> distances;  // segment lengths
  Bounds bounds;                 // the piece's render-mesh local bounds when made
  float boxLowestPoint = 0;      // world y of the piece's origin when made

  explicit BoxEdges(Module& mod);
  void calcPositons(Module& mod);
  void calcRays(int pos, const Vec3& v1, const Vec3& v2);
  float getBoxLowestPoint() const { return boxLowestPoint; }

  // The overlap test: true at the first segment, in index order, that meets `shape`
  // closer than its length. Zero-length segments never hit.
  bool hits(const Collider& shape) const;
  // World box around all segments; a shape outside it cannot be hit.
  const Bounds& worldBox() const { return worldBox_; }

  // Equal when centres and extents are each less than 0.00001 apart.
  static bool sameBounds(const Bounds& a, const Bounds& b);

 private:
  Bounds worldBox_;
};

}  // namespace kv
