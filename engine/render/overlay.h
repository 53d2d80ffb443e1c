// Screen-space 2D drawing on top of the 3D frame (the UI canvas, debug text). Positions
// are pixels from the top-left corner of the screen; each draw names its texture:
// "" for plain colour, a built-in or content texture name, or one set with
// Renderer::updateTexture (a font atlas). Draws are painted in order with alpha blending.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace kv {

struct OverlayVertex {
  float x, y;          // pixels, top-left origin
  float u, v;          // texture coordinates, v = 0 at the top of the image
  float r, g, b, a;    // display-space colour
};

struct OverlayDraw {
  std::string texture;
  uint32_t firstIndex = 0, indexCount = 0;
  bool clip = false;
  int clipX = 0, clipY = 0, clipW = 0, clipH = 0;  // pixels, top-left origin
};

struct OverlayFrame {
  std::vector<OverlayVertex> vertices;
  std::vector<uint32_t> indices;
  std::vector<OverlayDraw> draws;
  void clear() {
    vertices.clear();
    indices.clear();
    draws.clear();
  }
  // Appends a quad (corners from top-left, clockwise) as part of the last draw if it
  // uses the same texture and clip, else as a new draw.
  void quad(const std::string& texture, const OverlayVertex& tl, const OverlayVertex& tr, const OverlayVertex& br,
            const OverlayVertex& bl) {
    uint32_t base = static_cast<uint32_t>(vertices.size());
    vertices.insert(vertices.end(), {tl, tr, br, bl});
    if (draws.empty() || draws.back().texture != texture || draws.back().clip) {
      OverlayDraw d;
      d.texture = texture;
      d.firstIndex = static_cast<uint32_t>(indices.size());
      draws.push_back(d);
    }
    indices.insert(indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
    draws.back().indexCount += 6;
  }
};

}  // namespace kv
