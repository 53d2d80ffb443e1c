// CPU-side triangle meshes shared by rendering and physics: a course piece's render mesh
// and its collision shape come from the same Mesh. MeshFilter puts a mesh on an object;
// the renderer draws it with the object's MeshRenderer, a MeshCollider can collide with it.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "engine/core/object.h"

namespace kv {

struct Bounds {
  Vec3 min{0, 0, 0}, max{0, 0, 0};
  Vec3 center() const { return (min + max) * 0.5f; }
  Vec3 size() const { return max - min; }
  void encapsulate(const Vec3& p) {
    min = glm::min(min, p);
    max = glm::max(max, p);
  }
};

struct Mesh {
  std::string name;
  std::vector<Vec3> positions;
  std::vector<Vec3> normals;
  std::vector<Vec2> uvs;
  std::vector<Vec4> colors;       // optional per-vertex tint (empty: white)
  std::vector<uint32_t> indices;  // triangles, counter-clockwise seen from outside
  Bounds bounds() const;
  // Appends `other` moved by `offset` (and rotated by `rotation`).
  void append(const Mesh& other, const Vec3& offset = Vec3(0), const Quat& rotation = Quat(1, 0, 0, 0));
  void recomputeNormals();  // flat normals per triangle (vertices are not shared)
};

// Builders for the shapes content asks for by name. All centred on the origin unless said.
namespace meshes {
Mesh box(const Vec3& size);
Mesh sphere(float radius, int segments = 24, int rings = 16);
// A faceted ball: an icosahedron whose faces are split `subdivisions` times (4 per split)
// and pushed onto the sphere. Flat normals, so every facet catches the light on its own;
// UVs are the sphere's longitude and latitude, as on `sphere`.
Mesh icosphere(float radius, int subdivisions = 1);
Mesh cylinder(float radius, float height, int segments = 24);
Mesh plane(const Vec2& size);  // in x-z, facing +y
// A flat annulus in x-z seen from both sides; u runs from the inner to the outer edge.
Mesh ring(float inner, float outer, int segments = 64);
// Bottom at y=0, rising by `rise` from -z to +z.
Mesh ramp(const Vec3& size, float rise);
}  // namespace meshes

class MeshFilter final : public Component {
  KV_COMPONENT(MeshFilter)
 public:
  std::shared_ptr<const Mesh> mesh;
};

}  // namespace kv
