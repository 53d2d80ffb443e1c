// What the renderer draws for the UI each frame: a flat list of quads in screen pixels
// (bottom-left origin, y up), in drawing order, each textured from one of the list's
// textures and clipped to a pixel rectangle. The renderer draws them with alpha blending
// over the 3D scene after everything else, with an orthographic projection (0..width,
// 0..height), and no depth test: fragment colour = quad colour x texel, where texture 1
// (the font atlas) is one channel of coverage (use it as alpha with white rgb).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "engine/math/geometry.h"

namespace kv {

struct UiQuad {
  // Corners counter-clockwise from the lower-left: draw as triangles (0,1,2) and (0,2,3).
  Vec2 pos[4];
  Vec2 uv[4];  // texture coordinates, v = 0 at the TOP row of the bitmap
  Color color{1, 1, 1, 1};
  int texture = 0;
  Vec4 clip{-1e9f, -1e9f, 1e9f, 1e9f};  // x0, y0, x1, y1 in pixels
};

struct UiTexture {
  std::string name;
  int width = 0, height = 0;
  int channels = 4;                 // 1: coverage (R8), 4: RGBA8 (straight alpha)
  std::vector<uint8_t> pixels;      // rows from the top
  uint64_t version = 0;             // changes whenever the pixels change
  bool linear = true;               // bilinear filtering
};

struct UiDrawList {
  enum : int { kWhite = 0, kFont = 1 };  // fixed texture indices; sprites follow
  int screenWidth = 0, screenHeight = 0;
  std::vector<UiQuad> quads;
  // Indexed by UiQuad::texture; pointers stay valid while the World lives.
  std::vector<const UiTexture*> textures;
  uint64_t frame = 0;
};

}  // namespace kv
