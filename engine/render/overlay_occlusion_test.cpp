/*
 * Checks the overlay cover rules on small hand-made frames: which quads become cover rectangles,
 * how covers trim a screen, and when a draw counts as opaque. Quads are mostly built through
 * OverlayFrame::quad, so the tests also fail if its index order drifts from the pattern the cover
 * code looks for. Tables of cases carry a description that is printed when one fails.
 */
#include "engine/render/overlay_occlusion.h"

#include <gtest/gtest.h>

namespace kv {
namespace {

// A white vertex at pixel (x, y); only position and alpha matter to the code under test.
OverlayVertex v(float x, float y, float a = 1) { return {x, y, 0, 0, 1, 1, 1, a}; }

// Collects the covers of every draw in order, with one plain flag for them all.
std::vector<PixelRect> covers(const OverlayFrame& f, bool plain = true) {
  std::vector<PixelRect> out;
  for (const OverlayDraw& d : f.draws) appendOverlayCover(f.vertices, f.indices, d, plain, out);
  return out;
}

// In the fractional case x runs from 0.5 to 10.5, so ceil and floor keep columns 1 to 9, written
// as [1, 10). The thin quad from 3.2 to 3.8 rounds to [4, 3), which is empty and dropped.
TEST(OverlayCover, CountsWholePixelsOfOpaquePlainAxisAlignedQuadsOnly) {
  struct Case {
    const char* what;
    OverlayVertex tl, tr, br, bl;
    bool plain;
    std::vector<PixelRect> want;
  };
  const Case cases[] = {
      {"exact pixels", v(0, 0), v(10, 0), v(10, 20), v(0, 20), true, {{0, 0, 10, 20}}},
      {"fractional edges keep only whole pixels", v(0.5f, 1.2f), v(10.5f, 1.2f), v(10.5f, 20.9f), v(0.5f, 20.9f), true,
       {{1, 2, 10, 20}}},
      {"a translucent corner", v(0, 0), v(10, 0), v(10, 20, 0.99f), v(0, 20), true, {}},
      {"textured", v(0, 0), v(10, 0), v(10, 20), v(0, 20), false, {}},
      {"turned (not axis-aligned)", v(5, 0), v(10, 5), v(5, 10), v(0, 5), true, {}},
      {"thinner than a pixel", v(3.2f, 0), v(3.8f, 0), v(3.8f, 20), v(3.2f, 20), true, {}},
  };
  for (const Case& c : cases) {
    OverlayFrame f;
    f.quad("", c.tl, c.tr, c.br, c.bl);
    EXPECT_EQ(covers(f, c.plain), c.want) << c.what;
  }
  // A clip cuts the cover; loose triangles (not the quad index pattern) never count.
  OverlayFrame f;
  f.quad("", v(0, 0), v(100, 0), v(100, 100), v(0, 100));
  // quad() starts draws without a clip, so it is set afterwards. The clip's width and height
  // become far edges: 10 + 30 = 40 and 20 + 40 = 60.
  f.draws.back().clip = true;
  f.draws.back().clipX = 10, f.draws.back().clipY = 20, f.draws.back().clipW = 30, f.draws.back().clipH = 40;
  EXPECT_EQ(covers(f), (std::vector<PixelRect>{{10, 20, 40, 60}}));
  OverlayFrame tri;
  tri.vertices = {v(0, 0), v(100, 0), v(100, 100), v(0, 100)};
  // The second triangle is 0, 2, 1 where a quad would have 0, 2, 3, so the six indices don't match
  // although all four vertices form a rectangle.
  tri.indices = {0, 1, 2, 0, 2, 1};
  tri.draws.push_back({"", 0, 6});
  EXPECT_TRUE(covers(tri).empty());
}

// With closed doors, the first cover trims the screen to [960, 1920) and the second then spans all
// that remains, giving the empty rectangle. The cover ending at 1079 leaves one row visible, so it
// spans neither direction and must not trim.
TEST(OverlayCover, UncoveredPartTrimsSpanningCoversAndKeepsHoles) {
  const PixelRect screen{0, 0, 1920, 1080};
  struct Case {
    const char* what;
    std::vector<PixelRect> covers;
    PixelRect want;
  };
  const Case cases[] = {
      {"nothing covers", {}, screen},
      {"doors leave the gap between them", {{-281, 0, 679, 1080}, {1241, 0, 2201, 1080}}, {679, 0, 1241, 1080}},
      {"closed doors hide it all", {{0, 0, 960, 1080}, {960, 0, 1920, 1080}}, {}},
      {"one full cover", {{-5, -5, 2000, 2000}}, {}},
      {"a bar along the top", {{0, 0, 1920, 100}}, {0, 100, 1920, 1080}},
      {"an L: left strip then a bottom bar spanning what is left",
       {{0, 200, 1920, 1080}, {0, 0, 500, 1080}},
       {500, 0, 1920, 200}},
      {"a hole in the middle trims nothing", {{100, 100, 200, 200}}, screen},
      {"a cover short of the full height trims nothing", {{0, 0, 960, 1079}}, screen},
  };
  for (const Case& c : cases) EXPECT_EQ(uncoveredPart(screen, c.covers), c.want) << c.what;
}

TEST(OverlayCover, OpaqueDrawNeedsEveryVertexAtFullAlpha) {
  OverlayFrame f;
  f.quad("", v(0, 0), v(10, 0), v(10, 10), v(0, 10));
  EXPECT_TRUE(overlayDrawOpaque(f.vertices, f.indices, f.draws[0]));
  // Vertex 2 is shared by both triangles of the quad; one translucent corner is enough to fail the
  // draw.
  f.vertices[2].a = 0.5f;
  EXPECT_FALSE(overlayDrawOpaque(f.vertices, f.indices, f.draws[0]));
  // Zero indices: the vertices in the frame don't matter, since the draw uses none of them.
  OverlayDraw none{"", 0, 0};
  EXPECT_FALSE(overlayDrawOpaque(f.vertices, f.indices, none));
}

}  // namespace
}  // namespace kv
