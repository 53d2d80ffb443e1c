/*
 * Measures, joins and re-shades triangle meshes and builds the basic shapes. The flat-sided shapes
 * go through quad, the round ones index rows of vertices laid around an axis, and icosphere splits
 * the faces of a solid. The builders order each triangle so that the cross product of its edges
 * from the first corner points out of the surface, and they repeat a vertex where its normal or UV
 * must differ.
 */
#include "engine/core/mesh.h"

#include <algorithm>
#include <cmath>

namespace kv {

Bounds Mesh::bounds() const {
  if (positions.empty()) return {};
  // Starts from a real vertex, as a default box would pull the origin in: points from x 5 to 7
  // would measure 0 to 7.
  Bounds b{positions[0], positions[0]};
  for (auto& p : positions) b.encapsulate(p);
  return b;
}

void Mesh::append(const Mesh& o, const Vec3& offset, const Quat& rotation) {
  // Taken before any vertex is added: it is both the shift for the new indices and the number of
  // older vertices that may need a colour.
  uint32_t base = static_cast<uint32_t>(positions.size());
  for (auto& p : o.positions) positions.push_back(rotation * p + offset);
  for (auto& n : o.normals) normals.push_back(rotation * n);
  for (auto& uv : o.uvs) uvs.push_back(uv);
  if (!o.colors.empty() || !colors.empty()) {
    // Once either mesh has colours, each vertex needs one, so gaps are filled with white: 3 plain
    // vertices joined by 4 tinted ones give 3 white entries and then the 4 tints.
    colors.resize(base, Vec4(1));
    for (size_t i = 0; i < o.positions.size(); ++i) colors.push_back(i < o.colors.size() ? o.colors[i] : Vec4(1));
  }
  for (auto i : o.indices) indices.push_back(base + i);
}

void Mesh::recomputeNormals() {
  normals.assign(positions.size(), Vec3(0, 1, 0));
  for (size_t t = 0; t + 2 < indices.size(); t += 3) {
    Vec3 a = positions[indices[t]], b = positions[indices[t + 1]], c = positions[indices[t + 2]];
    Vec3 n = glm::cross(b - a, c - a);
    float len = glm::length(n);
    // A triangle with almost no area keeps its tiny cross product, as dividing by a zero length
    // would give NaN.
    if (len > 1e-12f) n /= len;
    for (int k = 0; k < 3; ++k) normals[indices[t + k]] = n;
  }
}

namespace meshes {
namespace {
void quad(Mesh& m, Vec3 a, Vec3 b, Vec3 c, Vec3 d, Vec3 n) {
  uint32_t base = static_cast<uint32_t>(m.positions.size());
  for (auto& p : {a, b, c, d}) {
    m.positions.push_back(p);
    m.normals.push_back(n);
  }
  m.uvs.insert(m.uvs.end(), {Vec2(0, 0), Vec2(1, 0), Vec2(1, 1), Vec2(0, 1)});
  // Corners come in clockwise and are indexed as a, c, b and a, d, c, which turns the winding
  // round so that it agrees with n.
  m.indices.insert(m.indices.end(), {base, base + 2, base + 1, base, base + 3, base + 2});
}
}  // namespace

// Winding: the engine is left-handed (+x right, +y up, +z forward), so a face seen from
// outside runs clockwise in right-handed terms; quad() takes corners in that order.
Mesh box(const Vec3& s) {
  Mesh m;
  m.name = "box";
  Vec3 h = s * 0.5f;
  // +y
  quad(m, {-h.x, h.y, -h.z}, {h.x, h.y, -h.z}, {h.x, h.y, h.z}, {-h.x, h.y, h.z}, {0, 1, 0});
  // -y
  quad(m, {-h.x, -h.y, h.z}, {h.x, -h.y, h.z}, {h.x, -h.y, -h.z}, {-h.x, -h.y, -h.z}, {0, -1, 0});
  // +z
  quad(m, {h.x, -h.y, h.z}, {-h.x, -h.y, h.z}, {-h.x, h.y, h.z}, {h.x, h.y, h.z}, {0, 0, 1});
  // -z
  quad(m, {-h.x, -h.y, -h.z}, {h.x, -h.y, -h.z}, {h.x, h.y, -h.z}, {-h.x, h.y, -h.z}, {0, 0, -1});
  // +x
  quad(m, {h.x, -h.y, -h.z}, {h.x, -h.y, h.z}, {h.x, h.y, h.z}, {h.x, h.y, -h.z}, {1, 0, 0});
  // -x
  quad(m, {-h.x, -h.y, h.z}, {-h.x, -h.y, -h.z}, {-h.x, h.y, -h.z}, {-h.x, h.y, h.z}, {-1, 0, 0});
  return m;
}

Mesh plane(const Vec2& s) {
  Mesh m;
  m.name = "plane";
  Vec2 h = s * 0.5f;
  quad(m, {-h.x, 0, -h.y}, {h.x, 0, -h.y}, {h.x, 0, h.y}, {-h.x, 0, h.y}, {0, 1, 0});
  return m;
}

Mesh ramp(const Vec3& s, float rise) {
  Mesh m;
  m.name = "ramp";
  // t is the height of the low edge, so a size of (4, 1, 8) with a rise of 2 climbs from y 1 at z
  // -4 to y 3 at z 4. The top's normal is square to that slope: (0, 8, -2) against (0, 2, 8).
  float hx = s.x * 0.5f, hz = s.z * 0.5f, t = s.y;
  // top surface from (-z, t) to (+z, t + rise)
  Vec3 n = glm::normalize(Vec3(0, s.z, -rise));
  quad(m, {-hx, t, -hz}, {hx, t, -hz}, {hx, t + rise, hz}, {-hx, t + rise, hz}, n);
  quad(m, {-hx, 0, hz}, {hx, 0, hz}, {hx, 0, -hz}, {-hx, 0, -hz}, {0, -1, 0});
  quad(m, {hx, 0, hz}, {-hx, 0, hz}, {-hx, t + rise, hz}, {hx, t + rise, hz}, {0, 0, 1});
  quad(m, {-hx, 0, -hz}, {hx, 0, -hz}, {hx, t, -hz}, {-hx, t, -hz}, {0, 0, -1});
  quad(m, {hx, 0, -hz}, {hx, 0, hz}, {hx, t + rise, hz}, {hx, t, -hz}, {1, 0, 0});
  quad(m, {-hx, 0, hz}, {-hx, 0, -hz}, {-hx, t, -hz}, {-hx, t + rise, hz}, {-1, 0, 0});
  return m;
}

Mesh sphere(float r, int seg, int rings) {
  Mesh m;
  m.name = "sphere";
  const float pi = 3.14159265358979f;
  for (int i = 0; i <= rings; ++i) {
    float v = static_cast<float>(i) / rings;
    float phi = v * pi;
    // One column more than seg: the last lies on the first but has u 1 instead of 0, so the
    // texture does not run backwards across the seam. The defaults give 17 rows of 25 vertices.
    for (int j = 0; j <= seg; ++j) {
      float u = static_cast<float>(j) / seg;
      float th = u * 2 * pi;
      Vec3 n(std::sin(phi) * std::cos(th), std::cos(phi), std::sin(phi) * std::sin(th));
      m.positions.push_back(n * r);
      m.normals.push_back(n);
      m.uvs.push_back({u, v});
    }
  }
  for (int i = 0; i < rings; ++i)
    for (int j = 0; j < seg; ++j) {
      // b lies one row below a. At the poles a row shrinks to a point, so one triangle of each
      // pair there has no area.
      uint32_t a = i * (seg + 1) + j, b = a + seg + 1;
      m.indices.insert(m.indices.end(), {a, a + 1, b, a + 1, b + 1, b});
    }
  return m;
}

Mesh icosphere(float r, int subdivisions) {
  const float t = (1.f + std::sqrt(5.f)) / 2.f;
  std::vector<Vec3> v = {{-1, t, 0}, {1, t, 0}, {-1, -t, 0}, {1, -t, 0}, {0, -1, t}, {0, 1, t},
                         {0, -1, -t}, {0, 1, -t}, {t, 0, -1}, {t, 0, 1}, {-t, 0, -1}, {-t, 0, 1}};
  for (auto& p : v) p = glm::normalize(p);
  std::vector<glm::uvec3> f = {{0, 11, 5}, {0, 5, 1},  {0, 1, 7},   {0, 7, 10}, {0, 10, 11}, {1, 5, 9}, {5, 11, 4},
                               {11, 10, 2}, {10, 7, 6}, {7, 1, 8},  {3, 9, 4},  {3, 4, 2},   {3, 2, 6}, {3, 6, 8},
                               {3, 8, 9},  {4, 9, 5},  {2, 4, 11}, {6, 2, 10}, {8, 6, 7},   {9, 8, 1}};
  // Each round turns a face into 4, so the limit of 5 rounds stops at 20 * 1024 = 20480 faces.
  for (int s = 0; s < std::clamp(subdivisions, 0, 5); ++s) {
    std::vector<glm::uvec3> next;
    next.reserve(f.size() * 4);
    // Returns an index because v may move as it grows. Faces that share an edge each add their own
    // midpoint for it.
    auto mid = [&v](uint32_t a, uint32_t b) {
      v.push_back(glm::normalize(v[a] + v[b]));
      return static_cast<uint32_t>(v.size() - 1);
    };
    for (auto& tri : f) {
      uint32_t ab = mid(tri.x, tri.y), bc = mid(tri.y, tri.z), ca = mid(tri.z, tri.x);
      next.insert(next.end(), {{tri.x, ab, ca}, {tri.y, bc, ab}, {tri.z, ca, bc}, {ab, bc, ca}});
    }
    f = std::move(next);
  }
  Mesh m;
  m.name = "icosphere";
  const float pi = 3.14159265358979f;
  for (auto& tri : f) {
    Vec3 p[3] = {v[tri.x], v[tri.y], v[tri.z]};
    // Outward faces as on `sphere`: cross(b - a, c - a) points away from the centre.
    if (glm::dot(glm::cross(p[1] - p[0], p[2] - p[0]), p[0] + p[1] + p[2]) < 0) std::swap(p[1], p[2]);
    // Worked out after the swap so that each UV stays with its corner. u is 0.5 at +x, where
    // sphere has 0.
    Vec2 uv[3];
    for (int k = 0; k < 3; ++k)
      uv[k] = {std::atan2(p[k].z, p[k].x) / (2 * pi) + 0.5f, std::acos(std::clamp(p[k].y, -1.f, 1.f)) / pi};
    // A face across the longitude seam takes its corners from one side of it.
    float hi = std::max({uv[0].x, uv[1].x, uv[2].x});
    // Corners at u 0.95, 0.98 and 0.02 become 0.95, 0.98 and 1.02, so u can pass 1.
    for (auto& c : uv)
      if (hi - c.x > 0.5f) c.x += 1;
    Vec3 n = glm::normalize(p[0] + p[1] + p[2]);
    uint32_t base = static_cast<uint32_t>(m.positions.size());
    for (int k = 0; k < 3; ++k) {
      m.positions.push_back(p[k] * r);
      m.normals.push_back(n);
      m.uvs.push_back(uv[k]);
    }
    m.indices.insert(m.indices.end(), {base, base + 1, base + 2});
  }
  return m;
}

Mesh cylinder(float r, float height, int seg) {
  Mesh m;
  m.name = "cylinder";
  const float pi = 3.14159265358979f;
  float h = height * 0.5f;
  for (int j = 0; j <= seg; ++j) {
    float th = 2 * pi * j / seg;
    Vec3 n(std::cos(th), 0, std::sin(th));
    m.positions.push_back(n * r + Vec3(0, -h, 0));
    m.positions.push_back(n * r + Vec3(0, h, 0));
    m.normals.push_back(n);
    m.normals.push_back(n);
    m.uvs.push_back({static_cast<float>(j) / seg, 0});
    m.uvs.push_back({static_cast<float>(j) / seg, 1});
  }
  for (int j = 0; j < seg; ++j) {
    // Even vertices are at the bottom and odd ones at the top, and a + 2 starts the next column.
    uint32_t a = 2 * j;
    m.indices.insert(m.indices.end(), {a, a + 1, a + 2, a + 1, a + 3, a + 2});
  }
  for (int cap = 0; cap < 2; ++cap) {
    float y = cap ? h : -h;
    Vec3 n(0, cap ? 1.f : -1.f, 0);
    // The caps have vertices of their own, as their normals point along y while those of the side
    // point outward.
    uint32_t center = static_cast<uint32_t>(m.positions.size());
    m.positions.push_back({0, y, 0});
    m.normals.push_back(n);
    m.uvs.push_back({0.5f, 0.5f});
    for (int j = 0; j <= seg; ++j) {
      float th = 2 * pi * j / seg;
      m.positions.push_back({std::cos(th) * r, y, std::sin(th) * r});
      m.normals.push_back(n);
      m.uvs.push_back({0.5f + 0.5f * std::cos(th), 0.5f + 0.5f * std::sin(th)});
    }
    for (int j = 0; j < seg; ++j) {
      uint32_t a = center + 1 + j;
      if (cap)
        m.indices.insert(m.indices.end(), {center, a + 1, a});
      else
        m.indices.insert(m.indices.end(), {center, a, a + 1});
    }
  }
  return m;
}
Mesh ring(float inner, float outer, int seg) {
  Mesh m;
  m.name = "ring";
  const float pi = 3.14159265358979f;
  // Seen from both sides: the top and the bottom face each have their own vertices.
  for (int side = 0; side < 2; ++side) {
    Vec3 n(0, side ? -1.f : 1.f, 0);
    uint32_t base = static_cast<uint32_t>(m.positions.size());
    for (int j = 0; j <= seg; ++j) {
      float th = 2 * pi * j / seg;
      Vec3 d(std::cos(th), 0, std::sin(th));
      m.positions.push_back(d * inner);
      m.positions.push_back(d * outer);
      m.normals.push_back(n);
      m.normals.push_back(n);
      m.uvs.push_back({0, static_cast<float>(j) / seg});
      m.uvs.push_back({1, static_cast<float>(j) / seg});
    }
    for (int j = 0; j < seg; ++j) {
      // a is on the inner edge and a + 1 on the outer; the bottom face reverses the order of the
      // top.
      uint32_t a = base + 2 * j;
      if (side)
        m.indices.insert(m.indices.end(), {a, a + 1, a + 2, a + 1, a + 3, a + 2});
      else
        m.indices.insert(m.indices.end(), {a, a + 2, a + 1, a + 1, a + 2, a + 3});
    }
  }
  return m;
}
}  // namespace meshes

}  // namespace kv
