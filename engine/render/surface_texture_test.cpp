// Surface recipes: well-formed names make the same seamless picture every time, anything
// else is refused so the renderer falls back as for an unknown texture.
#include "engine/render/surface_texture.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/core/mesh.h"

namespace kv {
namespace {

TEST(SurfaceTexture, EveryKindIsRepeatableWrapsAroundAndDiffersBySeed) {
  for (const char* kind : {"bands", "rock", "craters", "ice", "lava", "rings"}) {
    std::string name = std::string("surface/") + kind + "/7/204080/80c0ff/ffffff";
    Image a, b, c;
    ASSERT_TRUE(surfaceTexture(name, a)) << kind;
    ASSERT_TRUE(surfaceTexture(name, b));
    ASSERT_TRUE(surfaceTexture(std::string("surface/") + kind + "/8/204080/80c0ff/ffffff", c));
    EXPECT_EQ(a.pixels, b.pixels) << kind;
    EXPECT_NE(a.pixels, c.pixels) << kind << ": the seed changes the picture";
    // The last column meets the first (u wraps round the sphere) about as well as any
    // two neighbouring columns do.
    long seam = 0, inner = 0;
    for (int y = 0; y < a.height; ++y)
      for (int ch = 0; ch < 3; ++ch) {
        seam += std::abs(a.at(0, y)[ch] - a.at(a.width - 1, y)[ch]);
        inner += std::abs(a.at(a.width / 2, y)[ch] - a.at(a.width / 2 - 1, y)[ch]);
      }
    EXPECT_LE(seam, inner * 3 + 3 * a.height) << kind;
  }
}

TEST(SurfaceTexture, RingsHaveGapsAndSoftEdgesWhilePlanetsAreOpaque) {
  Image rings, planet;
  ASSERT_TRUE(surfaceTexture("surface/rings/5/c8b090/f0e0c0/806040", rings));
  ASSERT_TRUE(surfaceTexture("surface/bands/5/c8b090/f0e0c0/806040", planet));
  int clear = 0, solid = 0;
  for (int x = 0; x < rings.width; ++x) {
    uint8_t a = rings.at(x, 0)[3];
    clear += a < 40;
    solid += a > 150;
  }
  EXPECT_GT(clear, 10);
  EXPECT_GT(solid, 10);
  EXPECT_LT(rings.at(0, 0)[3], 30) << "the inner edge fades in";
  for (size_t i = 3; i < planet.pixels.size(); i += 4) ASSERT_EQ(planet.pixels[i], 255);
}

TEST(SurfaceTexture, MalformedRecipesAreRefused) {
  const char* bad[] = {"surface/bands/1/204080/80c0ff",         "surface/plaid/1/204080/80c0ff/ffffff",
                       "surface/bands/x/204080/80c0ff/ffffff",  "surface/bands/-3/204080/80c0ff/ffffff",
                       "surface/bands/1/20408/80c0ff/ffffff",   "surface/bands/1/20408g/80c0ff/ffffff",
                       "surface/bands/1/204080/80c0ff/ffffff/", "surfaces/bands/1/204080/80c0ff/ffffff",
                       "surface/bands//204080/80c0ff/ffffff"};
  for (const char* name : bad) {
    Image img;
    EXPECT_FALSE(surfaceTexture(name, img)) << name;
    EXPECT_TRUE(img.empty());
  }
}

TEST(RingMesh, IsAFlatAnnulusFacingBothWays) {
  Mesh m = meshes::ring(2, 3, 32);
  int up = 0, down = 0;
  for (size_t i = 0; i < m.positions.size(); ++i) {
    float r = glm::length(m.positions[i]);
    EXPECT_TRUE(std::abs(r - 2) < 1e-4f || std::abs(r - 3) < 1e-4f);
    EXPECT_EQ(m.positions[i].y, 0);
    (m.normals[i].y > 0 ? up : down)++;
  }
  EXPECT_EQ(up, down);
  // Each side winds so its triangles face along its normal (counter-clockwise from outside).
  for (size_t t = 0; t < m.indices.size(); t += 3) {
    Vec3 a = m.positions[m.indices[t]], b = m.positions[m.indices[t + 1]], c = m.positions[m.indices[t + 2]];
    Vec3 n = glm::cross(b - a, c - a);
    EXPECT_GT(glm::dot(n, m.normals[m.indices[t]]), 0) << "triangle " << t / 3;
  }
}

}  // namespace
}  // namespace kv
